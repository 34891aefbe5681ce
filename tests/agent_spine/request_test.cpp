/*
 * Tables for the request readers. readStringField is pinned as a text search, not a JSON parse: it
 * finds the first quoted key, then the next colon and the next quote after it, and returns the raw
 * bytes up to the following quote. readHandleList, parseProcessId and parseWindowHandle are pinned
 * on top of that, the last two converting in base 10 in the way strtoul and strtoull do.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "request.h"

namespace {

using namespace std::string_literals;

struct FieldCase {
  const char* name;
  std::string request;
  std::string key;
  std::string expected;
};

// Names the case in gtest output.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class ReadStringFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(ReadStringFieldTest, FindsTheQuotedTextAfterTheKey) {
  EXPECT_EQ(readStringField(GetParam().request, GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStringFieldTest,
    testing::Values(
        FieldCase{"Plain", R"({"action":"hide-window","hwnd":"12"})", "hwnd", "12"},
        FieldCase{"Missing", R"({"action":"hide-window"})", "pid", ""},
        FieldCase{"EmptyValue", R"({"pid":""})", "pid", ""},
        FieldCase{"EmptyRequest", "", "action", ""},
        FieldCase{"KeyCaseCounts", R"({"Action":"hide-window"})", "action", ""},
        FieldCase{"KeyMustMatchWhole", R"({"hwnds":"1,2"})", "hwnd", ""},
        FieldCase{"NoColonAfterKey", R"({"pid"})", "pid", ""},
        FieldCase{"NoQuoteAfterColon", R"({"pid":42})", "pid", ""},
        FieldCase{"NoClosingQuote", R"({"pid":"42)", "pid", ""},
        FieldCase{"SpacesOutsideSkippedInsideKept", "{ \"pid\" \t:\n \" 42 \" }", "pid", " 42 "},
        FieldCase{"EscapedQuoteEndsValue", R"({"name":"a\"b"})", "name", "a\\"},
        FieldCase{"EscapedBackslashesStayDoubled", R"({"exePath":"C:\\Apps\\x.exe"})", "exePath",
                  R"(C:\\Apps\\x.exe)"},
        FieldCase{"NestedObjectFirst", R"({"opts":{"pid":"1"},"pid":"2"})", "pid", "1"},
        FieldCase{"DuplicateKeyFirstWins", R"({"pid":"3","pid":"4"})", "pid", "3"},
        FieldCase{"KeyTextAsAnotherValue", R"({"processName":"pid","x":"7","pid":"42"})", "pid", "7"},
        FieldCase{"BareNumberLast", R"({"action":"kill-process","pid":42})", "pid", ""},
        FieldCase{"BareNumberThenField", R"({"pid":42,"mode":"high"})", "pid", "mode"},
        FieldCase{"BareActionThenField", R"({"action":5,"hwnd":"1"})", "action", "hwnd"},
        FieldCase{"BareTrueThenExePath", R"({"enable":true,"exePath":"C:\\a.exe"})", "enable",
                  "exePath"},
        FieldCase{"ArrayOfStrings", R"({"hwnds":["1","2"]})", "hwnds", "1"},
        FieldCase{"ArrayOfNumbersThenField", R"({"hwnds":[1,2],"action":"hide-window"})", "hwnds",
                  "action"},
        FieldCase{"ArrayOfNumbersLast", R"({"action":"hide-window","hwnds":[1,2]})", "hwnds", ""},
        FieldCase{"Utf8AndZeroBytesKept", "{\"name\":\"caf\xc3\xa9\0x\"}"s, "name",
                  "caf\xc3\xa9\0x"s},
        FieldCase{"ZeroByteBeforeKey", "\0{\"pid\":\"9\"}"s, "pid", "9"}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

struct HandleListCase {
  const char* name;
  std::string request;
  std::vector<std::string> expected;
};

void PrintTo(const HandleListCase& c, std::ostream* os) { *os << c.name; }

class ReadHandleListTest : public testing::TestWithParam<HandleListCase> {};

// hwnd comes first wherever it stands, then the hwnds text split on commas with empty pieces
// dropped, no trimming and duplicates kept; as both are read as string fields, an array yields
// only its first string or the next key's text.
TEST_P(ReadHandleListTest, CollectsEntriesInOrder) {
  EXPECT_EQ(readHandleList(GetParam().request), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadHandleListTest,
    testing::Values(
        HandleListCase{"Neither", R"({"action":"hide-window"})", {}},
        HandleListCase{"HwndOnly", R"({"hwnd":"5"})", {"5"}},
        HandleListCase{"HwndFirstThenPieces", R"({"hwnd":"5","hwnds":"6,,7,"})", {"5", "6", "7"}},
        HandleListCase{"HwndFirstWhereverItStands", R"({"hwnds":"2","hwnd":"1"})", {"1", "2"}},
        HandleListCase{"PiecesNotTrimmed", R"({"hwnds":"8, 9"})", {"8", " 9"}},
        HandleListCase{"OnlyEmptyPieces", R"({"hwnds":",,,"})", {}},
        HandleListCase{"LeadingComma", R"({"hwnds":",4"})", {"4"}},
        HandleListCase{"DuplicatesKept", R"({"hwnd":"3","hwnds":"3,3"})", {"3", "3", "3"}},
        HandleListCase{"ArrayOfStrings", R"({"hwnds":["1","2"]})", {"1"}},
        HandleListCase{"ArrayOfNumbersThenField", R"({"hwnds":[1,2],"action":"hide-window"})",
                       {"action"}},
        HandleListCase{"ArrayOfNumbersLast", R"({"action":"hide-window","hwnds":[1,2]})", {}}),
    [](const testing::TestParamInfo<HandleListCase>& info) { return info.param.name; });

struct ProcessIdCase {
  const char* name;
  std::string text;
  // nullopt marks texts that must be rejected.
  std::optional<uint32_t> expected;
};

void PrintTo(const ProcessIdCase& c, std::ostream* os) { *os << c.name; }

class ParseProcessIdTest : public testing::TestWithParam<ProcessIdCase> {};

// Leading white space and a sign are accepted, conversion stops at the first non-digit, and a
// minus wraps the magnitude in 32 bits, so -1 gives 4294967295 and -4294967295 gives 1.
TEST_P(ParseProcessIdTest, ConvertsLikeUnsignedLong) {
  EXPECT_EQ(parseProcessId(GetParam().text), GetParam().expected);
}

// Magnitudes above 4294967295 and texts with no digits give nullopt rather than a value; 0x1A
// gives 0 because base 10 stops at x.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseProcessIdTest,
    testing::Values(
        ProcessIdCase{"Plain", "4242", 4242u},
        ProcessIdCase{"Zero", "0", 0u},
        ProcessIdCase{"LeadingZeros", "007", 7u},
        ProcessIdCase{"TrailingText", "12abc", 12u},
        ProcessIdCase{"LeadingSpaces", "  12", 12u},
        ProcessIdCase{"LeadingWhiteSpaceKinds", "\t\n\v\f\r 5", 5u},
        ProcessIdCase{"Plus", "+7", 7u},
        ProcessIdCase{"MinusOne", "-1", 4294967295u},
        ProcessIdCase{"MinusLargest", "-4294967295", 1u},
        ProcessIdCase{"Largest", "4294967295", 4294967295u},
        ProcessIdCase{"OneAboveLargest", "4294967296", std::nullopt},
        ProcessIdCase{"MinusOneAboveLargest", "-4294967296", std::nullopt},
        ProcessIdCase{"FarAbove", "99999999999999999999999999", std::nullopt},
        ProcessIdCase{"AboveThenText", "4294967296x", std::nullopt},
        ProcessIdCase{"Empty", "", std::nullopt},
        ProcessIdCase{"NoDigits", "abc", std::nullopt},
        ProcessIdCase{"SignOnly", "-", std::nullopt},
        ProcessIdCase{"SpaceAfterSign", "- 5", std::nullopt},
        ProcessIdCase{"Hex", "0x1A", 0u},
        ProcessIdCase{"KeyTextOfNextField", "mode", std::nullopt}),
    [](const testing::TestParamInfo<ProcessIdCase>& info) { return info.param.name; });

struct WindowHandleCase {
  const char* name;
  std::string text;
  uint64_t expected;
};

void PrintTo(const WindowHandleCase& c, std::ostream* os) { *os << c.name; }

class ParseWindowHandleTest : public testing::TestWithParam<WindowHandleCase> {};

// No digits give 0 rather than an error, and magnitudes above the 64-bit maximum saturate to kMax,
// so 18446744073709551616 and -18446744073709551616 both give kMax; a minus within range wraps, -2
// giving kMax - 1.
TEST_P(ParseWindowHandleTest, ConvertsLikeUnsignedLongLong) {
  EXPECT_EQ(parseWindowHandle(GetParam().text), GetParam().expected);
}

// The largest uint64_t value.
constexpr uint64_t kMax = 18446744073709551615ull;

// Text that looks hexadecimal is still read as decimal up to the first letter: 0000000000030a2c
// gives 30 and 0x1F gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseWindowHandleTest,
    testing::Values(
        WindowHandleCase{"Zero", "0", 0},
        WindowHandleCase{"Empty", "", 0},
        WindowHandleCase{"NoLeadingDigit", "x12", 0},
        WindowHandleCase{"Plain", "197364", 197364},
        WindowHandleCase{"LeadingZeros", "0000000000030a2c", 30},
        WindowHandleCase{"ZeroPaddedHexOfDecimalDigits", "0000000000000010", 10},
        WindowHandleCase{"HexPrefix", "0x1F", 0},
        WindowHandleCase{"LeadingSpace", " 9", 9},
        WindowHandleCase{"Plus", "+3", 3},
        WindowHandleCase{"AboveFourBytes", "4294967296", 4294967296ull},
        WindowHandleCase{"Largest", "18446744073709551615", kMax},
        WindowHandleCase{"OneAboveLargest", "18446744073709551616", kMax},
        WindowHandleCase{"FarAbove", "999999999999999999999999999", kMax},
        WindowHandleCase{"MinusOne", "-1", kMax},
        WindowHandleCase{"MinusTwo", "-2", kMax - 1},
        WindowHandleCase{"MinusLargest", "-18446744073709551615", 1},
        WindowHandleCase{"MinusAboveLargest", "-18446744073709551616", kMax}),
    [](const testing::TestParamInfo<WindowHandleCase>& info) { return info.param.name; });

}  // namespace
