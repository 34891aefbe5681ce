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

// Checks two Windows conversions in process: toUtf8 against every named case in kUtf8Cases, and
// writeResultFile against real files in the temp folder. The result-file tests build a wide path
// from GetTempPathW and the process id, pass it to writeResultFile as UTF-16, read the stored
// bytes back in binary mode, and delete whatever they created. The second test puts each kind of
// object at the target path before writing, then checks both the target and a separate file that a
// link would reach.
class ToUtf8Win : public testing::TestWithParam<Utf8Case> {};

TEST_P(ToUtf8Win, MatchesTheExpectedBytes) { EXPECT_EQ(toUtf8(GetParam().input), GetParam().expected); }

// Each case's name field becomes the suffix of its test name, so the names in kUtf8Cases must be
// unique and made only of characters allowed in gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, ToUtf8Win, testing::ValuesIn(kUtf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

// A line feed in a failed item reaches the file as its two-byte escape, so
// the stored document is one line with no carriage return added.
TEST(WriteResultFileWin, FailedItemLineFeedsStayEscapedOnDisk) {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  // GetTempPathW returns the length without the terminating null and ends the path in a backslash,
  // so the suffix is appended directly. The process id keeps test processes running at the same
  // time apart.
  const std::wstring path = std::wstring(temp, n) + L"agent-win-text-" + std::to_wstring(GetCurrentProcessId());
  const std::string doc = failedListResult("HIDE_FAILED", {"1\n2", "3"}) + errorResult("X", "a\nb");
  // On Windows wchar_t is a 16-bit UTF-16 unit, so the path's buffer can be read as char16_t
  // without converting it.
  writeResultFile(std::u16string(reinterpret_cast<const char16_t*>(path.c_str())), doc);
  // Binary mode keeps the stored bytes exactly as written, so an added carriage return would show
  // up in the comparison.
  std::ifstream in(path.c_str(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stream is closed before DeleteFileW because an open handle can keep the file from being
  // deleted.
  in.close();
  DeleteFileW(path.c_str());
  EXPECT_EQ(bytes,
            "{\"success\":false,\"code\":\"HIDE_FAILED\",\"failed\":[\"1\\n2\",\"3\"]}"
            "{\"success\":false,\"code\":\"X\",\"message\":\"a\\nb\"}");
}

// What may stand at a result path besides a plain file. Wine shows Unix
// symbolic links as plain files, so hard links stand for links here.
TEST(WriteResultFileWin, OnlyNothingOrAPlainFileIsWritten) {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp, n) + L"agent-win-plain-" + std::to_wstring(GetCurrentProcessId());
  // The test stops here if the folder cannot be made, for example when one with the same process
  // id was left behind.
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  const std::wstring victim = dir + L"\\victim", path = dir + L"\\r.json";
  const auto read = [](const std::wstring& file) {
    std::ifstream in(file.c_str(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto write = [](const std::wstring& file, const std::string& bytes) {
    std::ofstream(file.c_str(), std::ios::binary) << bytes;
  };
  // plant builds an object at the result path, and written says whether writeResultFile must
  // replace that object with the new result.
  const struct {
    const char* name;
    void (*plant)(const std::wstring& path, const std::wstring& victim);
    bool written;
  } cases[] = {
      {"nothing", [](const std::wstring&, const std::wstring&) {}, true},
      {"plain file", [](const std::wstring& p, const std::wstring&) { std::ofstream(p.c_str()) << std::string(99, 'x'); },
       true},
      {"hard link", [](const std::wstring& p, const std::wstring& v) { CreateHardLinkW(p.c_str(), v.c_str(), nullptr); },
       false},
      {"folder", [](const std::wstring& p, const std::wstring&) { CreateDirectoryW(p.c_str(), nullptr); }, false},
      {"hidden file",
       [](const std::wstring& p, const std::wstring&) {
         std::ofstream(p.c_str()) << "old";
         SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_HIDDEN);
       },
       false},
  };
  for (const auto& c : cases) {
    // victim is rewritten for every case, so damage from one case cannot carry over and hide
    // another.
    write(victim, "precious");
    c.plant(path, victim);
    // before is taken after planting, so a case that is not written must leave the path exactly as
    // it was planted.
    const std::string before = read(path);
    writeResultFile(std::u16string(reinterpret_cast<const char16_t*>(path.c_str())), successResult());
    EXPECT_EQ(read(victim), "precious") << c.name;
    EXPECT_EQ(read(path), c.written ? successResult() : before) << c.name;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    // The path can hold a file or a folder, so both removals are tried. Each call fails harmlessly
    // on the kind it does not handle.
    RemoveDirectoryW(path.c_str());
  }
  DeleteFileW(victim.c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace
