/*
 * Pairs named UTF-16 inputs with the exact UTF-8 bytes expected, covering one- to four-byte
 * encodings up to their last code points and each way a surrogate can stand alone; every lone
 * surrogate unit becomes the same three bytes, and a zero unit stays a byte.
 */
#pragma once
// UTF-16 to UTF-8 cases shared by the Linux conversion and the Windows one,
// which must agree byte for byte.
#include <ostream>
#include <string>

struct Utf8Case {
  const char* name;
  std::u16string input;
  std::string expected;
};

inline void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

// In HighThenPair the first high surrogate meets another high one, so it is replaced alone and the
// next two units still pair.
inline const Utf8Case kUtf8Cases[] = {
    {"Empty", u"", ""},
    {"Ascii", u"abc", "abc"},
    {"TwoByte", u"\u00e1", "\xc3\xa1"},
    {"ThreeByte", u"\u20ac", "\xe2\x82\xac"},
    {"LastBmp", u"\uffff", "\xef\xbf\xbf"},
    {"SurrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
    {"LastCodePoint", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
    {"UnpairedHigh", std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xef\xbf\xbd" "b"},
    {"UnpairedHighAtEnd", std::u16string{u'a', char16_t(0xDBFF)}, "a\xef\xbf\xbd"},
    {"UnpairedLow", std::u16string{char16_t(0xDC00), u'b'}, "\xef\xbf\xbd" "b"},
    {"ReversedPair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},
    {"HighThenPair", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
     "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    {"ZeroUnitsKept", std::u16string{u'a', u'\0', u'b'}, std::string("a\0b", 3)},
};
