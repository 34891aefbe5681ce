#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "result.h"

namespace {

using namespace std::string_literals;

TEST(ResultDocuments, SuccessIsSixteenBytesWithoutLineEnd) {
  EXPECT_EQ(successResult(), "{\"success\":true}");
  EXPECT_EQ(successResult().size(), 16u);
}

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

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedListResultTest,
    testing::Values(
        FailedListCase{"Empty", {}, R"({"success":false,"code":"HIDE_FAILED","failed":[]})"},
        FailedListCase{"One", {"1"}, R"({"success":false,"code":"HIDE_FAILED","failed":["1"]})"},
        FailedListCase{"Two", {"1", "2"}, R"({"success":false,"code":"HIDE_FAILED","failed":["1","2"]})"},
        FailedListCase{"ThreeWithDuplicate", {"7", " 9", "7"},
                       R"({"success":false,"code":"HIDE_FAILED","failed":["7"," 9","7"]})"},
        FailedListCase{"EmptyItem", {""}, R"({"success":false,"code":"HIDE_FAILED","failed":[""]})"},
        FailedListCase{"ItemsNotEscaped", {"a\"b", "c\\d", "e\nf"},
                       "{\"success\":false,\"code\":\"HIDE_FAILED\",\"failed\":[\"a\"b\",\"c\\d\",\"e\nf\"]}"}),
    [](const testing::TestParamInfo<FailedListCase>& info) { return info.param.name; });

}  // namespace
