#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "result.h"
#include "result_file.h"
#include "temp_dir.h"

namespace {

TEST(WriteResultFile, CreatesTheFileWithExactlyTheDocument) {
  TempDir dir;
  const std::string doc = errorResult("INVALID_ARGS", "Argumentos inv\xc3\xa1lidos");
  writeResultFile(dir.file(u"r.json"), doc);
  EXPECT_EQ(readFileBytes(dir.path / "r.json"), doc);
}

TEST(WriteResultFile, ReplacesALongerFileWhole) {
  TempDir dir;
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
  const std::u16string name = u"r\u00e9sultat-\u65e5\u672c-\U0001F600.json";
  writeResultFile(dir.file(name), successResult());
  const std::filesystem::path expected = dir.path / name;
  EXPECT_EQ(readFileBytes(expected), successResult());
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    EXPECT_EQ(entry.path().filename().u16string(), name);
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
