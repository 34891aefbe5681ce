/*
 * Pins scanCommandLine: argument 0 is skipped, and only the exact, case-sensitive options
 * --payloadBase64, --resultFile and --server take the next argument verbatim as their value, even
 * when it is empty or another option's name. A later repeat overwrites, a trailing option without
 * a value is ignored, and anything else is skipped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

struct ScanCase {
  const char* name;
  std::vector<std::u16string> args;  // program name first
  CommandLine expected;
};

// Names the case in gtest output.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanCommandLineTest : public testing::TestWithParam<ScanCase> {};

// Only the three fields are compared; in the table the expected braces list payloadBase64,
// resultFile and server in that order, as AllThree shows.
TEST_P(ScanCommandLineTest, TakesTheNextArgumentOfAnExactOption) {
  const CommandLine line = scanCommandLine(GetParam().args);
  EXPECT_EQ(line.payloadBase64, GetParam().expected.payloadBase64);
  EXPECT_EQ(line.resultFile, GetParam().expected.resultFile);
  EXPECT_EQ(line.server, GetParam().expected.server);
}

// OptionNameAsValue shows the value is consumed unseen: --resultFile becomes the payload, so
// r.json is a stray argument; Utf16KeptExactly shows even a lone surrogate unit is copied
// unchecked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanCommandLineTest,
    testing::Values(
        ScanCase{"ProgramNameOnly", {u"agent"}, {}},
        ScanCase{"ProgramNameIsNotAnOption", {u"--server", u"x"}, {}},
        ScanCase{"AllThree",
                 {u"agent", u"--payloadBase64", u"e30", u"--resultFile", u"r.json", u"--server", u"d"},
                 {u"e30", u"r.json", u"d"}},
        ScanCase{"LastOptionWithoutValueIgnored", {u"agent", u"--payloadBase64", u"e30", u"--resultFile"},
                 {u"e30", u"", u""}},
        ScanCase{"LastOptionKeepsEarlierValue",
                 {u"agent", u"--resultFile", u"a.json", u"--payloadBase64", u"e30", u"--resultFile"},
                 {u"e30", u"a.json", u""}},
        ScanCase{"EqualsFormIgnored", {u"agent", u"--resultFile=r.json", u"x"}, {}},
        ScanCase{"OtherCaseIgnored", {u"agent", u"--ResultFile", u"r.json", u"--PAYLOADBASE64", u"e30"}, {}},
        ScanCase{"SingleHyphenIgnored", {u"agent", u"-resultFile", u"r.json"}, {}},
        ScanCase{"PrefixIgnored", {u"agent", u"--result", u"r.json", u"--serverX", u"d"}, {}},
        ScanCase{"OptionNameAsValue", {u"agent", u"--payloadBase64", u"--resultFile", u"r.json"},
                 {u"--resultFile", u"", u""}},
        ScanCase{"EmptyValue", {u"agent", u"--server", u"", u"--resultFile", u"r.json"},
                 {u"", u"r.json", u""}},
        ScanCase{"LaterValueWins",
                 {u"agent", u"--resultFile", u"a.json", u"--resultFile", u"b.json", u"--server", u"x",
                  u"--server", u""},
                 {u"", u"b.json", u""}},
        ScanCase{"StrayArgumentsSkipped", {u"agent", u"e30", u"--resultFile", u"r.json", u"tail"},
                 {u"", u"r.json", u""}},
        ScanCase{"Utf16KeptExactly",
                 {u"agent", u"--resultFile", std::u16string{u'\u00e9', char16_t(0xD800), u'x'}},
                 {u"", std::u16string{u'\u00e9', char16_t(0xD800), u'x'}, u""}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

}  // namespace
