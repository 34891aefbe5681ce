/*
 * Decodes base64 by shifting six bits at a time into a small accumulator and emitting each byte
 * once eight bits are available.
 */
#include "base64.h"

#include <cstdint>

namespace {

int digitValue(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string decodeBase64(const std::string& input) {
  std::string out;
  out.reserve(input.size() / 4 * 3 + 3);
  uint32_t accumulator = 0;
  // bits counts the buffered bits beyond one byte. For "TWE" it goes -2, then 4 and emits 'M',
  // then 2 and emits 'a', giving "Ma".
  int bits = -8;
  for (unsigned char c : input) {
    const int value = digitValue(c);
    if (value < 0) break;
    // Only the low 12 bits can still reach the output.
    accumulator = ((accumulator << 6) | static_cast<uint32_t>(value)) & 0xFFFu;
    bits += 6;
    if (bits >= 0) {
      out += static_cast<char>((accumulator >> bits) & 0xFFu);
      bits -= 8;
    }
  }
  return out;
}
