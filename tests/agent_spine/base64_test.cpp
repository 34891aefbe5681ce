/*
 * Pins decodeBase64 as a prefix decoder: it turns digits into bytes until the first byte outside
 * the 64 digits, including '=', white space and URL-safe digits, and then stops. Missing padding
 * is allowed, and leftover bits that do not fill a byte are dropped.
 */
#include <gtest/gtest.h>

#include <string>

#include "base64.h"
#include "base64_encode.h"

namespace {

using namespace std::string_literals;

struct DecodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Lets gtest name a failing case by its name field instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeBase64Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeBase64Test, DecodesTheValidPrefix) {
  EXPECT_EQ(decodeBase64(GetParam().input), GetParam().expected);
}

// A single digit carries only 6 bits, so T gives nothing, while TQ gives 12 bits and one byte, M;
// TWFuT decodes Man and drops the 6 bits of the final T.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBase64Test,
    testing::Values(
        DecodeCase{"Empty", "", ""},
        DecodeCase{"FullQuantum", "TWFu", "Man"},
        DecodeCase{"TwoPads", "TQ==", "M"},
        DecodeCase{"TwoPadsLeftOff", "TQ", "M"},
        DecodeCase{"OnePad", "TWE=", "Ma"},
        DecodeCase{"OnePadLeftOff", "TWE", "Ma"},
        DecodeCase{"SingleDigitGivesNoByte", "T", ""},
        DecodeCase{"FiveDigitsDropLeftoverBits", "TWFuT", "Man"},
        DecodeCase{"PadStopsEvenBeforeMoreDigits", "TWE=TWFu", "Ma"},
        DecodeCase{"LineFeedEndsInput", "TWFu\nTWFu", "Man"},
        DecodeCase{"CrLfEndsInput", "TWFu\r\nTWFu", "Man"},
        DecodeCase{"SpaceEndsInput", "TWFu TWFu", "Man"},
        DecodeCase{"TabEndsInput", "TWFu\tTWFu", "Man"},
        DecodeCase{"UrlSafeMinusIsInvalid", "TW-u", "M"},
        DecodeCase{"UrlSafeUnderscoreIsInvalid", "TWFu_w", "Man"},
        DecodeCase{"InvalidFirstByte", "=TWFu", ""},
        DecodeCase{"InvalidFirstByteMinus", "-TWFu", ""},
        DecodeCase{"HighByteStops", "TWFu\x80TWFu", "Man"},
        DecodeCase{"HighByteFirst", "\xffTWFu", ""},
        DecodeCase{"ZeroByteStops", "TWFu\0TWFu"s, "Man"},
        DecodeCase{"ZeroBytesDecoded", "AAAA", "\0\0\0"s},
        DecodeCase{"TopDigits", "+/+/", "\xfb\xff\xbf"},
        DecodeCase{"AllOnes", "////", "\xff\xff\xff"},
        DecodeCase{"Utf8Request", encodeBase64("{\"name\":\"Ol\xc3\xa1\"}"),
                   "{\"name\":\"Ol\xc3\xa1\"}"}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// Everything outside the 64 digits ends decoding at once, whatever follows.
TEST(DecodeBase64, EveryNonDigitByteStopsDecoding) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // '=' is not among the digits, so it is checked here as well; the cast covers the zero byte
    // and the high bytes.
    if (digits.find(c) != std::string::npos) continue;
    EXPECT_EQ(decodeBase64("TWFu"s + c + "TWFu"), "Man") << "byte " << b;
  }
}

// Long inputs of every byte value, at each length modulo 3, with and
// without padding: the accumulator must not overflow or lose bits.
TEST(DecodeBase64, LongInputsRoundTrip) {
  std::string bytes;
  // 300000 is a multiple of 3, so cuts 0, 1 and 2 give lengths with remainders 0, 2 and 1, and
  // since 7 is odd the pattern reaches every byte value.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  for (size_t cut = 0; cut < 3; ++cut) {
    const std::string original = bytes.substr(0, bytes.size() - cut);
    std::string text = encodeBase64(original);
    EXPECT_EQ(decodeBase64(text), original) << "cut " << cut;
    while (!text.empty() && text.back() == '=') text.pop_back();
    EXPECT_EQ(decodeBase64(text), original) << "unpadded, cut " << cut;
  }
}

}  // namespace
