/*
 * Encodes UTF-16 to UTF-8 code point by code point: a valid surrogate pair joins into one point,
 * and any lone surrogate becomes U+FFFD.
 */
#include "utf8.h"
#include "utf8_codec.h"

// Same result as WideCharToMultiByte(CP_UTF8, 0, ...) on Windows.
std::string toUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Example: 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacementCharacter;
    }
    appendUtf8(c, out);
  }
  return out;
}
