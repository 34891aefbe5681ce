// The Windows halves of the agent's conversions, called in process.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "result.h"
#include "result_file.h"
#include "utf8.h"
#include "utf8_cases.h"

namespace {

class ToUtf8Win : public testing::TestWithParam<Utf8Case> {};

TEST_P(ToUtf8Win, MatchesTheExpectedBytes) { EXPECT_EQ(toUtf8(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Cases, ToUtf8Win, testing::ValuesIn(kUtf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

// A line feed in a failed item reaches the file as its two-byte escape, so
// the stored document is one line with no carriage return added.
TEST(WriteResultFileWin, FailedItemLineFeedsStayEscapedOnDisk) {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp, n) + L"agent-win-text-" + std::to_wstring(GetCurrentProcessId());
  const std::string doc = failedListResult("HIDE_FAILED", {"1\n2", "3"}) + errorResult("X", "a\nb");
  writeResultFile(std::u16string(reinterpret_cast<const char16_t*>(path.c_str())), doc);
  std::ifstream in(path.c_str(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileW(path.c_str());
  EXPECT_EQ(bytes,
            "{\"success\":false,\"code\":\"HIDE_FAILED\",\"failed\":[\"1\\n2\",\"3\"]}"
            "{\"success\":false,\"code\":\"X\",\"message\":\"a\\nb\"}");
}

}  // namespace
