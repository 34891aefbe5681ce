#pragma once
// What every fuzz target shares: a property check that stops the run with
// the input at hand (libFuzzer saves it as a crash), and printing of byte
// strings for that report.
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string shownBytes(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

inline std::string shownBytes(const std::u16string& units) {
  std::string out;
  for (char16_t c : units) {
    if (c >= 0x20 && c < 0x7F && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[10];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out;
}

[[noreturn]] inline void propertyFailed(const char* file, int line, const char* what,
                                        const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, what, detail.c_str());
  std::abort();
}

// CHECK(condition, detail): detail is only built when the condition fails.
#define CHECK(condition, detail)                                         \
  do {                                                                   \
    if (!(condition)) propertyFailed(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)
