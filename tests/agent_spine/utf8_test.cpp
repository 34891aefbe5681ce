/*
 * Runs toUtf8 over every shared case in kUtf8Cases and names each test instance after its case, so
 * failures show by name.
 */
#include <gtest/gtest.h>

#include "utf8.h"
#include "utf8_cases.h"

namespace {

class ToUtf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(ToUtf8Test, ConvertsLikeTheWindowsCodePage) {
  EXPECT_EQ(toUtf8(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToUtf8Test, testing::ValuesIn(kUtf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

}  // namespace
