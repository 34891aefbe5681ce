/*
 * Checks both directions of the handle text: printHandleText writes sixteen zero-padded upper-case
 * hex digits, and parseHandleText reads hex the way a base-16 strtoull would, with leading blanks,
 * a sign, an optional 0x and a stop at the first non-digit. Every printed value must parse back to
 * itself.
 */
#include "handle_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Prefilling with 'z' makes any byte printHandleText leaves unwritten show up in the string
// instead of passing for an early terminator.
std::string printed(std::uint64_t value) {
  char out[kHandleTextCapacity];
  std::memset(out, 'z', sizeof out);
  printHandleText(value, out);
  return out;
}

TEST(HandleText, PrintsSixteenUpperCaseDigits) {
  EXPECT_EQ(printed(0x1A2B), "0000000000001A2B");
  EXPECT_EQ(printed(0), "0000000000000000");
  EXPECT_EQ(printed(0xFFFFFFFFFFFFFFFFull), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(printed(0xABCDEF0123456789ull), "ABCDEF0123456789");
}

TEST(HandleText, RoundTrips) {
  for (std::uint64_t value : {0ull, 1ull, 0x1A2Bull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                              0xFEDCBA9876543210ull, 0xFFFFFFFFFFFFFFFFull}) {
    EXPECT_EQ(parseHandleText(printed(value).c_str()), value) << printed(value);
  }
}

struct ParseCase {
  const char* text;
  std::uint64_t value;
};

// A minus sign negates modulo 2^64, so "-0x1A2B" gives 0 - 0x1A2B; seventeen significant digits
// exceed 64 bits and give all ones, even when a minus sign comes first.
TEST(HandleText, ParsesLikeBase16Conversion) {
  const ParseCase cases[] = {
      {"0000000000001A2B", 0x1A2B},
      {"1a2b", 0x1A2B},
      {"0x1A2B", 0x1A2B},
      {"0X1a2b", 0x1A2B},
      {" \t\n\v\f\r1A2B", 0x1A2B},
      {"  0x1a2b", 0x1A2B},
      {"1A2Bxyz", 0x1A2B},
      {"1A2B 99", 0x1A2B},
      {"+1A2B", 0x1A2B},
      {"+0x1A2B", 0x1A2B},
      {"-1", 0xFFFFFFFFFFFFFFFFull},
      {"-0x1A2B", 0 - 0x1A2Bull},
      {"", 0},
      {"   ", 0},
      {"xyz", 0},
      {"g1A2B", 0},
      {"+", 0},
      {"- 1", 0},
      {"0x", 0},    // the 0 is the number
      {"0xg", 0},
      {"00x1A2B", 0},  // the x ends the digits
      {"1 A2B", 1},
      {"0000000000000000000000001A2B", 0x1A2B},  // leading zeros are not significant
      {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},
      {"10000000000000000", 0xFFFFFFFFFFFFFFFFull},  // 17 significant digits
      {"123456789ABCDEF01", 0xFFFFFFFFFFFFFFFFull},
      {"-10000000000000000", 0xFFFFFFFFFFFFFFFFull},  // overflow wins over the sign
      {"\xc3\xa9" "1A2B", 0},  // non-ASCII is not blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseHandleText(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
