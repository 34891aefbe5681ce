/*
 * Prints handles as fixed 16-digit upper-case hexadecimal text and parses them back by strtoull's
 * base-16 rules, without touching locale or errno.
 */
#include "handle_text.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void printHandleText(std::uint64_t value, char (&out)[kHandleTextCapacity]) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Fills from the right, one nibble per digit, so 0x1F gives 000000000000001F.
  for (int i = 15; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  out[16] = '\0';
}

std::uint64_t parseHandleText(const char* text) {
  const char* p = text;
  while (isBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // "0x" counts as a prefix only when a digit follows; otherwise the 0 is
  // the number and the x ends it.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2]) >= 0) p += 2;
  std::uint64_t value = 0;
  bool overflow = false;
  for (int digit = hexDigit(*p); digit >= 0; digit = hexDigit(*++p)) {
    // Once value is above 2^60 - 1, the next shift would lose its top digit; the loop still
    // consumes the remaining digits.
    if (value > (UINT64_MAX >> 4)) overflow = true;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  if (overflow) return UINT64_MAX;
  // Unsigned negation wraps, so "-1" gives FFFFFFFFFFFFFFFF.
  return negative ? 0 - value : value;
}
