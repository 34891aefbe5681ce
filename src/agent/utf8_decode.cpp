/*
 * Decodes UTF-8 one code point at a time and writes it as UTF-16, splitting points above U+FFFF
 * into surrogate pairs.
 */
#include "utf8.h"
#include "utf8_codec.h"

std::u16string fromUtf8(const std::string& bytes) {
  std::u16string out;
  for (size_t i = 0, length = 0; i < bytes.size(); i += length) {
    const char32_t c = decodeUtf8At(bytes, i, &length);
    if (c >= 0x10000) {
      // Example: U+1F600 less 0x10000 is 0xF600, giving high 0xD83D and low 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}
