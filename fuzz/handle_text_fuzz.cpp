// window_bridge's handle text: printing against printf's %016llX, print
// then parse gives the value back, and parsing a text cut to 63 bytes (as
// the addon reads it) against the C library's strtoull in base 16.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"
#include "handle_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t value = 0;
  std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
  char printed[kHandleTextCapacity];
  std::memset(printed, 'z', sizeof printed);
  printHandleText(value, printed);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%016" PRIX64, value);
  CHECK(std::string(printed) == expected, std::string(printed) + " for " + expected);
  CHECK(parseHandleText(printed) == value, expected);

  // The addon's buffer: the text's first 63 bytes and a terminator.
  char text[kHandleTextCapacity] = {};
  std::memcpy(text, data, size < sizeof text - 1 ? size : sizeof text - 1);
  errno = 0;
  const unsigned long long reference = std::strtoull(text, nullptr, 16);
  const uint64_t parsed = parseHandleText(text);
  CHECK(parsed == reference, shownBytes(std::string(text)) + " gave " + std::to_string(parsed) +
                                 ", expected " + std::to_string(reference));
  return 0;
}
