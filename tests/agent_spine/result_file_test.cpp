/*
 * Checks that writeResultFile, given a UTF-16 path and a document, leaves a file holding exactly
 * those bytes, replaces a longer old file whole, creates no missing folder and names exactly the
 * requested non-ASCII file. A parameterised suite plants links, a folder or a named pipe at the
 * result name and uses lstat to show that neither the planted entry nor the file behind it
 * changes, while a plain name beside it is still written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "result.h"
#include "result_file.h"
#include "temp_dir.h"

namespace {

TEST(WriteResultFile, CreatesTheFileWithExactlyTheDocument) {
  TempDir dir;
  // The message carries a two-byte UTF-8 character, so a write that altered non-ASCII bytes would
  // fail the comparison.
  const std::string doc = errorResult("INVALID_ARGS", "Argumentos inv\xc3\xa1lidos");
  writeResultFile(dir.file(u"r.json"), doc);
  EXPECT_EQ(readFileBytes(dir.path / "r.json"), doc);
}

TEST(WriteResultFile, ReplacesALongerFileWhole) {
  TempDir dir;
  // 500 bytes against the 16-byte success document: equality below shows the old tail was cut off,
  // not overwritten in place.
  std::ofstream(dir.path / "r.json") << std::string(500, 'x');
  writeResultFile(dir.file(u"r.json"), successResult());
  EXPECT_EQ(readFileBytes(dir.path / "r.json"), successResult());
}

TEST(WriteResultFile, MissingFolderWritesNothingAndCreatesNoFolder) {
  TempDir dir;
  writeResultFile(dir.file(u"missing/r.json"), successResult());
  EXPECT_FALSE(std::filesystem::exists(dir.path / "missing"));
}

TEST(WriteResultFile, NonAsciiNameNamesExactlyThatFile) {
  TempDir dir;
  // The name mixes two-byte, three-byte and surrogate-pair characters, so a name mangled at any of
  // these widths shows up as a different entry.
  const std::u16string name = u"r\u00e9sultat-\u65e5\u672c-\U0001F600.json";
  writeResultFile(dir.file(name), successResult());
  const std::filesystem::path expected = dir.path / name;
  EXPECT_EQ(readFileBytes(expected), successResult());
  // Counting entries shows the write made one file and no second one under another spelling of the
  // name.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    EXPECT_EQ(entry.path().filename().u16string(), name);
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// What may stand at the result path besides a plain file, planted by
// another program of the user; "victim" is a file it would redirect to.
struct PlantedCase {
  const char* name;
  void (*plant)(const std::filesystem::path& dir);
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class WriteThroughPlanted : public testing::TestWithParam<PlantedCase> {};

// Nothing is written: not into the victim, not in place of what was
// planted; a second plain name in the same folder is still written.
TEST_P(WriteThroughPlanted, IsRefusedAndNothingIsWritten) {
  TempDir dir;
  std::ofstream(dir.path / "victim", std::ios::binary) << "precious";
  GetParam().plant(dir.path);
  // lstat describes the planted entry itself rather than what a link points to.
  struct stat before;
  ASSERT_EQ(lstat((dir.path / "r.json").c_str(), &before), 0);

  writeResultFile(dir.file(u"r.json"), successResult());

  EXPECT_EQ(readFileBytes(dir.path / "victim"), "precious");
  struct stat after;
  ASSERT_EQ(lstat((dir.path / "r.json").c_str(), &after), 0);
  // Same mode, inode and size means the entry was neither replaced nor written through.
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_size, before.st_size);
  // A plain name in the same folder still works, so the refusal is tied to what stands at the
  // path.
  writeResultFile(dir.file(u"plain.json"), successResult());
  EXPECT_EQ(readFileBytes(dir.path / "plain.json"), successResult());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteThroughPlanted,
    testing::Values(
        PlantedCase{"SymbolicLink",
                    [](const std::filesystem::path& d) { std::filesystem::create_symlink(d / "victim", d / "r.json"); }},
        PlantedCase{"DanglingSymbolicLink",
                    [](const std::filesystem::path& d) { std::filesystem::create_symlink(d / "new", d / "r.json"); }},
        PlantedCase{"LinkToAFolder",
                    [](const std::filesystem::path& d) {
                      std::filesystem::create_directory(d / "sub");
                      std::filesystem::create_directory_symlink(d / "sub", d / "r.json");
                    }},
        PlantedCase{"HardLink",
                    [](const std::filesystem::path& d) { std::filesystem::create_hard_link(d / "victim", d / "r.json"); }},
        PlantedCase{"Folder", [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "r.json"); }},
        PlantedCase{"NamedPipeWithoutReader",
                    [](const std::filesystem::path& d) { ASSERT_EQ(mkfifo((d / "r.json").c_str(), 0600), 0); }}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return info.param.name; });

// The parameterised cases check that the link stays; this one checks the write also made no file
// at the place the link names.
TEST(WriteResultFile, DanglingLinkCreatesNothingAtItsTarget) {
  TempDir dir;
  std::filesystem::create_symlink(dir.path / "new", dir.path / "r.json");
  writeResultFile(dir.file(u"r.json"), successResult());
  EXPECT_FALSE(std::filesystem::exists(dir.path / "new"));
}

}  // namespace
