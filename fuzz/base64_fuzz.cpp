// decodeBase64 against a bit-string model: the valid prefix of the input,
// six bits per digit, cut into bytes, leftover bits dropped. And any bytes,
// encoded with padding, decode back to themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "base64.h"
#include "check.h"

namespace {

const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string modelDecode(const std::string& input) {
  std::vector<bool> bits;
  for (char c : input) {
    const size_t value = kDigits.find(c);
    if (value == std::string::npos) break;
    for (int bit = 5; bit >= 0; --bit) bits.push_back(((value >> bit) & 1) != 0);
  }
  std::string out;
  for (size_t start = 0; start + 8 <= bits.size(); start += 8) {
    unsigned byte = 0;
    for (size_t i = start; i < start + 8; ++i) byte = byte * 2 + (bits[i] ? 1 : 0);
    out += static_cast<char>(byte);
  }
  return out;
}

std::string encode(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    const size_t taken = bytes.size() - i < 3 ? bytes.size() - i : 3;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < taken ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      out += k <= taken ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string decoded = decodeBase64(input);
  CHECK(decoded == modelDecode(input), shownBytes(input) + " gave " + shownBytes(decoded));

  // What the host sends: standard base64 with padding, maybe a line end.
  const std::string encoded = encode(input);
  CHECK(decodeBase64(encoded) == input, shownBytes(input));
  CHECK(decodeBase64(encoded + "\r\n" + encoded) == input, shownBytes(input));
  return 0;
}
