/*
 * Walks UTF-8 with decodeUtf8At and counts two UTF-16 units for each code point from U+10000 up
 * and one for every other code point.
 */
#include "window_text.h"

#include "utf8_codec.h"

std::string fitToUtf16Units(const std::string& utf8, std::size_t maxUnits) {
  std::string out;
  std::size_t units = 0;
  for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
    const char32_t c = decodeUtf8At(utf8, i, &length);
    const std::size_t need = c >= 0x10000 ? 2 : 1;
    if (units + need > maxUnits) {
      // Example: with maxUnits 511 and 510 units used, a two-unit code point does not fit, so one
      // U+FFFD fills unit 511. At 511 units nothing more is added.
      if (units < maxUnits) appendUtf8(kReplacementCharacter, out);  // the high half alone
      break;
    }
    appendUtf8(c, out);
    units += need;
  }
  return out;
}

std::size_t utf16Units(const std::string& utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
    units += decodeUtf8At(utf8, i, &length) >= 0x10000 ? 2 : 1;
  }
  return units;
}
