#include <gtest/gtest.h>

#include "utf8.h"
#include "utf8_cases.h"

namespace {

// Every well-formed case of the other direction converts back unchanged.
TEST(FromUtf8, WellFormedTextComesBackWhole) {
  for (const Utf8Case& c : kUtf8Cases) {
    // A replacement character stands for an unpaired unit: one way only.
    if (c.expected.find("\xef\xbf\xbd") != std::string::npos) continue;
    EXPECT_EQ(fromUtf8(c.expected), c.input) << c.name;
  }
}

TEST(FromUtf8, EachByteThatStartsNoCharacterBecomesOneReplacement) {
  const std::u16string r = u"\uFFFD";
  struct Case {
    const char* name;
    std::string input;
    std::u16string expected;
  };
  const Case cases[] = {
      {"LoneContinuation", "a\x80" "b", u"a" + r + u"b"},
      {"OverlongSlash", "\xC0\xAF", r + r},
      {"OverlongThreeByte", "\xE0\x80\xAF", r + r + r},
      {"Surrogate", "\xED\xA0\x80", r + r + r},
      {"PastLastCodePoint", "\xF4\x90\x80\x80", r + r + r + r},
      {"TruncatedAtEnd", "a\xE2\x82", u"a" + r + r},
      {"TruncatedBeforeAscii", "\xE2\x82" "b", r + r + u"b"},
      {"InvalidLead", "\xFF", r},
  };
  for (const Case& c : cases) EXPECT_EQ(fromUtf8(c.input), c.expected) << c.name;
}

}  // namespace
