/*
 * Decodes and encodes UTF-8 one code point at a time. The decoder always advances at least one
 * byte and never reads past the string, so the loops that call it end.
 */
#include "utf8_codec.h"

char32_t decodeUtf8At(const std::string& bytes, std::size_t i, std::size_t* length) {
  const unsigned char lead = static_cast<unsigned char>(bytes[i]);
  // Lead bytes C0, C1 and F5 to FF give n 0, which turns down overlong two-byte forms and anything
  // past four bytes.
  const std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                      : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
  char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
  // Checked before any continuation byte is read; a sequence cut short by the end of the string
  // fails here.
  bool wellFormed = n != 0 && i + n <= bytes.size();
  for (std::size_t k = 1; wellFormed && k < n; ++k) {
    const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
    wellFormed = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (wellFormed && ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                     (n == 4 && (c < 0x10000 || c > 0x10FFFF)))) {
    wellFormed = false;
  }
  *length = wellFormed ? n : 1;
  return wellFormed ? c : kReplacementCharacter;
}

// Expects a code point no greater than U+10FFFF, which is all that decodeUtf8At returns.
void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
