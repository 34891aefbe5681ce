/*
 * Pins the exact bytes of the result documents by comparing successResult, errorResult,
 * failedListResult and escapeFailedItem against literal JSON. errorResult escapes only the quote,
 * backslash and line feed of the message and copies the code raw, while escapeFailedItem keeps
 * valid JSON escapes, doubles any other backslash and writes control bytes as escapes. A closing
 * test runs every short string over a chosen alphabet through escapeFailedItem and checks the
 * output with a strict reader.
 */
#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

#include "result.h"

namespace {

using namespace std::string_literals;

TEST(ResultDocuments, SuccessIsSixteenBytesWithoutLineEnd) {
  EXPECT_EQ(successResult(), "{\"success\":true}");
  EXPECT_EQ(successResult().size(), 16u);
}

// Worked count: 17 bytes for the opening brace and success field, 22 for the code field, 10 for
// the message key, 23 for the quoted message whose accented letter takes two bytes, and 1 for the
// closing brace: 73.
TEST(ResultDocuments, ArgumentErrorIsExactly73Bytes) {
  const std::string doc = errorResult("INVALID_ARGS", "Argumentos inv\xc3\xa1lidos");
  EXPECT_EQ(doc, "{\"success\":false,\"code\":\"INVALID_ARGS\",\"message\":\"Argumentos inv\xc3\xa1lidos\"}");
  EXPECT_EQ(doc.size(), 73u);
}

struct ErrorCase {
  const char* name;
  std::string code;
  std::string message;
  std::string expected;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorResultTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorResultTest, EscapesOnlyTheMessage) {
  EXPECT_EQ(errorResult(GetParam().code, GetParam().message), GetParam().expected);
}

// Tab, carriage return, byte 1 and a zero byte pass through the message raw, and the code is
// copied unescaped even with a quote, backslash or line feed; the s suffix keeps the zero byte
// inside the std::string.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorResultTest,
    testing::Values(
        ErrorCase{"EmptyMessage", "X", "", R"({"success":false,"code":"X","message":""})"},
        ErrorCase{"QuoteBackslashLineFeed", "X", "a\"b\\c\nd",
                  R"({"success":false,"code":"X","message":"a\"b\\c\nd"})"},
        ErrorCase{"OnlyEscapedBytes", "X", "\\\\\"\n\n",
                  R"({"success":false,"code":"X","message":"\\\\\"\n\n"})"},
        ErrorCase{"OtherControlBytesRaw", "X", "a\tb\rc\x01" "d\0e"s,
                  "{\"success\":false,\"code\":\"X\",\"message\":\"a\tb\rc\x01" "d\0e\"}"s},
        ErrorCase{"Utf8Raw", "UNKNOWN_ACTION", "A\xc3\xa7\xc3\xa3o desconhecida",
                  "{\"success\":false,\"code\":\"UNKNOWN_ACTION\",\"message\":\"A\xc3\xa7\xc3\xa3o "
                  "desconhecida\"}"},
        ErrorCase{"CodeNotEscaped", "A\"B\\C\nD", "m",
                  "{\"success\":false,\"code\":\"A\"B\\C\nD\",\"message\":\"m\"}"},
        ErrorCase{"EmptyCode", "", "m", R"({"success":false,"code":"","message":"m"})"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

struct FailedListCase {
  const char* name;
  std::vector<std::string> items;
  std::string expected;
};

void PrintTo(const FailedListCase& c, std::ostream* os) { *os << c.name; }

class FailedListResultTest : public testing::TestWithParam<FailedListCase> {};

TEST_P(FailedListResultTest, ListsItemsRaw) {
  EXPECT_EQ(failedListResult("HIDE_FAILED", GetParam().items), GetParam().expected);
}

// Duplicates, an item with a leading space and an empty item are listed in the order given;
// nothing is removed or trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedListResultTest,
    testing::Values(
        FailedListCase{"Empty", {}, R"({"success":false,"code":"HIDE_FAILED","failed":[]})"},
        FailedListCase{"One", {"1"}, R"({"success":false,"code":"HIDE_FAILED","failed":["1"]})"},
        FailedListCase{"Two", {"1", "2"}, R"({"success":false,"code":"HIDE_FAILED","failed":["1","2"]})"},
        FailedListCase{"ThreeWithDuplicate", {"7", " 9", "7"},
                       R"({"success":false,"code":"HIDE_FAILED","failed":["7"," 9","7"]})"},
        FailedListCase{"EmptyItem", {""}, R"({"success":false,"code":"HIDE_FAILED","failed":[""]})"},
        FailedListCase{"ItemsEscaped", {"a\\", "e\nf", "3\\\\4"},
                       R"({"success":false,"code":"HIDE_FAILED","failed":["a\\","e\nf","3\\4"]})"}),
    [](const testing::TestParamInfo<FailedListCase>& info) { return info.param.name; });

struct ItemCase {
  const char* name;
  std::string item;
  std::string expected;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class FailedItemEscapeTest : public testing::TestWithParam<ItemCase> {};

TEST_P(FailedItemEscapeTest, WritesExactBytes) {
  EXPECT_EQ(escapeFailedItem(GetParam().item), GetParam().expected);
}

// Worked case ThreeBackslashes: the first two backslashes already form a valid escape and stay,
// while the third has nothing valid after it and is doubled, giving four. A backslash before a raw
// line feed is likewise doubled, and the line feed then becomes backslash n.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedItemEscapeTest,
    testing::Values(
        ItemCase{"Plain", "123", "123"},
        ItemCase{"Empty", "", ""},
        ItemCase{"LoneTrailingBackslash", "a\\", R"(a\\)"},
        ItemCase{"LoneBackslashOnly", "\\", R"(\\)"},
        ItemCase{"EscapedBackslashKept", R"(3\\4)", R"(3\\4)"},
        ItemCase{"ShortEscapesKept", R"(\"\/\b\f\n\r\t)", R"(\"\/\b\f\n\r\t)"},
        ItemCase{"UnicodeEscapeKept", R"(\u0041\uBeEf)", R"(\u0041\uBeEf)"},
        ItemCase{"UnicodeEscapeTooShort", R"(\u004)", R"(\\u004)"},
        ItemCase{"UnicodeEscapeNotHex", R"(\u004g)", R"(\\u004g)"},
        ItemCase{"UnknownEscapeLetter", R"(\a\x\U0041)", R"(\\a\\x\\U0041)"},
        ItemCase{"ThreeBackslashes", R"(\\\)", R"(\\\\)"},
        ItemCase{"BackslashBeforeRawLineFeed", "\\\n", R"(\\\n)"},
        ItemCase{"ShortControlEscapes", "\b\t\n\f\r", R"(\b\t\n\f\r)"},
        ItemCase{"OtherControlBytes", "\x01\x1f"s + '\0' + "\x0b", R"(\u0001\u001f\u0000\u000b)"},
        ItemCase{"HighBytesRaw", "\x7f\xc3\xa1\xff\x80 ~", "\x7f\xc3\xa1\xff\x80 ~"}),
    [](const testing::TestParamInfo<ItemCase>& info) { return info.param.name; });

// A strict reader of JSON string content (between the quotes).
bool isJsonStringContent(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c < 0x20) return false;
    if (c != '\\') continue;
    if (++i >= text.size()) return false;
    if (std::string("\"\\/bfnrt").find(text[i]) != std::string::npos) continue;
    // The four digits sit at i+1 to i+4, so i+4 must still be inside the text.
    if (text[i] != 'u' || i + 4 >= text.size()) return false;
    for (size_t k = 1; k <= 4; ++k) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i + k]))) return false;
    }
    i += 4;
  }
  return true;
}

// Every item of up to six bytes drawn from bytes that meet at escapes:
// the output is always strict string content, and an item that already
// was one comes back unchanged.
TEST(FailedItemEscape, AlwaysParsesAndKeepsValidContent) {
  // Eight bytes: backslash, u, a hex digit, a non-hex letter, a short-escape letter, line feed, a
  // control byte with no short form, and a high byte, so every escape rule can meet every other
  // one.
  const std::string alphabet = "\\u0gn\n\x01\xff";
  std::vector<std::string> items{""};
  // first and last bound the items of the previous length, so each round extends only those; 1 + 8
  // + 64 + 512 + 4096 + 32768 + 262144 gives 299593 items.
  for (size_t length = 1, first = 0; length <= 6; ++length) {
    const size_t last = items.size();
    for (size_t k = first; k < last; ++k) {
      for (char c : alphabet) items.push_back(items[k] + c);
    }
    first = last;
  }
  for (const std::string& item : items) {
    const std::string escaped = escapeFailedItem(item);
    // ASSERT stops at the first bad item and prints it, rather than reporting thousands.
    ASSERT_TRUE(isJsonStringContent(escaped)) << testing::PrintToString(item);
    if (isJsonStringContent(item)) {
      ASSERT_EQ(escaped, item) << testing::PrintToString(item);
    }
  }
}

}  // namespace
