// The server's file steps over real POSIX files: request ids, the request
// search, reading request bytes and writing the markers.
#include <gtest/gtest.h>

#include "server.h"
#include "server_test_support.h"

namespace {

// Tests the server's file steps on real POSIX files inside TempFolder: cutting ids from request
// names, the request search with and without a list of kept entries, reading request bytes, and
// writing the ready and pid markers. The test of marker order copies systemServerOps and replaces
// openForWriting, so every fclose records both markers' contents through the file-scope closes and
// markerFolder. markerFolder must point at the live folder while writeServerMarkers runs. narrow
// turns UTF-16 names into UTF-8 for failure messages and for comparing paths.
std::string narrow(const std::u16string& text) { return toUtf8(text); }

// The cases fix the rule: after a lowercase "request-" prefix, the id runs up to the first dot or
// to the end of the name. Any other name gives everything before its first dot. For example,
// "request-a.b.json" gives "a", and "Request-1.JSON" gives "Request-1".
TEST(RequestId, CutFromTheFileName) {
  const struct {
    std::u16string name;
    std::u16string id;
  } cases[] = {
      {u"request-42.json", u"42"},
      {u"request-a.b.json", u"a"},
      {u"request-.json", u""},
      {u"REQUEST-X.json", u"REQUEST-X"},  // prefix compared with case counting
      {u"Request-1.JSON", u"Request-1"},
      {u"request-noext", u"noext"},
      {u"request-", u""},
      {u"xrequest-1.json", u"xrequest-1"},
      {u"request.json", u"request"},
      {u"request-\u00e9t\u00e9.json", u"\u00e9t\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(requestIdFromName(c.name), c.id) << narrow(c.name);
}

// The search matches "request-*.json" without regard to case, but the id is still cut by the
// case-sensitive rule, so "REQUEST-X.JSON" is found with the id "REQUEST-X". The name must end in
// ".json", so a ".bak" suffix or a missing dot rejects it.
TEST(FindNextRequest, MatchesThePatternWithoutRegardToCase) {
  const struct {
    std::string file;
    bool found;
    std::u16string id;
  } cases[] = {
      {"request-7.json", true, u"7"},
      {"REQUEST-X.JSON", true, u"REQUEST-X"},
      {"Request-a.b.Json", true, u"Request-a"},
      {"request-.json", true, u""},
      {"request-\xc3\xa9.json", true, u"\u00e9"},
      {"request-1.txt", false, u""},
      {"req-1.json", false, u""},
      {"xrequest-1.json", false, u""},
      {"request-1.json.bak", false, u""},
      {"request-1json", false, u""},
      {"ready", false, u""},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case leaves exactly one candidate, so a found path can only be that
    // file.
    TempFolder folder;
    folder.write(c.file, "{}");
    const PendingRequest pending = findNextRequest(folder.wide());
    if (c.found) {
      EXPECT_EQ(narrow(pending.requestPath), folder.at(c.file)) << c.file;
      EXPECT_EQ(pending.requestId, c.id) << c.file;
    } else {
      EXPECT_TRUE(pending.requestPath.empty()) << c.file;
      EXPECT_TRUE(pending.requestId.empty()) << c.file;
    }
  }
}

TEST(FindNextRequest, MissingFolderFindsNothing) {
  TempFolder folder;
  const PendingRequest pending = findNextRequest(folder.wide() + u"/missing");
  EXPECT_TRUE(pending.requestPath.empty());
  EXPECT_TRUE(pending.requestId.empty());
}

// Kept entries are passed over only while they still match. Two files are found in turn, with each
// found entry reported through the out parameter. Keeping both finds nothing. Raising first's
// lastWriteTime by one makes that file a candidate again.
TEST(FindNextRequest, PassesOverAKeptFileOnlyWhileItsWriteTimeIsUnchanged) {
  TempFolder folder;
  folder.write("request-1.json", "{}");
  folder.write("request-2.json", "{}");
  const ServerOps& ops = systemServerOps();

  DirectoryEntry first;
  const PendingRequest firstFound = findNextRequest(ops, folder.wide(), {}, &first);
  ASSERT_FALSE(firstFound.requestPath.empty());
  EXPECT_EQ(narrow(firstFound.requestPath), folder.at(narrow(first.name)));

  DirectoryEntry second;
  const PendingRequest secondFound = findNextRequest(ops, folder.wide(), {first}, &second);
  ASSERT_FALSE(secondFound.requestPath.empty());
  EXPECT_NE(second.name, first.name);

  EXPECT_TRUE(findNextRequest(ops, folder.wide(), {first, second}).requestPath.empty());

  DirectoryEntry rewritten = first;
  rewritten.lastWriteTime += 1;
  EXPECT_EQ(findNextRequest(ops, folder.wide(), {rewritten, second}).requestPath,
            firstFound.requestPath);
}

TEST(ReadRequestFile, ReturnsTheRawBytes) {
  // The third case gives its length of 15 so that the embedded NUL and the trailing CRLF pairs
  // stay in the string. The last case mixes a long run with 0xff bytes that are not valid UTF-8.
  const std::string cases[] = {
      "",
      "\xef\xbb\xbf{\"action\":\"hide-window\"}",
      std::string("{\"a\":\"x\0y\"}\r\n\r\n", 15),
      std::string(10000, 'q') + "\n" + std::string(5000, '\xff'),
  };
  for (const std::string& bytes : cases) {
    TempFolder folder;
    folder.write("request-1.json", bytes);
    EXPECT_EQ(readRequestFile(folder.wide() + u"/request-1.json"), bytes);
  }
}

// A missing file reads the same as an empty one, so this call alone cannot tell the two apart.
TEST(ReadRequestFile, MissingFileGivesEmptyText) {
  TempFolder folder;
  EXPECT_EQ(readRequestFile(folder.wide() + u"/request-1.json"), "");
}

// What each marker file held on disk at the moment one of them was closed.
struct MarkerClose {
  std::string ready;
  std::string pid;
};
// closeAndLook is used as a plain function-pointer deleter and cannot capture, so its state lives
// at file scope.
std::vector<MarkerClose> closes;
const TempFolder* markerFolder = nullptr;

// Both markers are read after fclose, so the closed file's data has already been flushed to disk.
int closeAndLook(std::FILE* file) {
  const int result = std::fclose(file);
  closes.push_back({markerFolder->read("ready"), markerFolder->read("pid")});
  return result;
}

TEST(WriteServerMarkers, PidReachesTheDiskBeforeTheReadyOne) {
  // The pids cover zero, a small value and the largest uint32_t, so the full unsigned range must
  // be written without a sign.
  const uint32_t pids[] = {0, 7, 4294967295u};
  for (uint32_t pid : pids) {
    TempFolder folder;
    markerFolder = &folder;
    closes.clear();
    ServerOps ops = systemServerOps();
    ops.currentProcessId = [pid] { return pid; };
    ops.openForWriting = [](const std::u16string& path) {
      return FilePtr(std::fopen(narrow(path).c_str(), "wb"), closeAndLook);
    };
    writeServerMarkers(ops, folder.wide());
    // Reset so that a close after this point cannot read a folder that is about to be destroyed.
    markerFolder = nullptr;

    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].ready, "") << "ready holds its 1 before pid is complete";
    EXPECT_EQ(closes[0].pid, std::to_string(pid));
    EXPECT_EQ(closes[1].ready, "1");
    EXPECT_EQ(closes[1].pid, std::to_string(pid));
  }
}

// The overload without ops takes the id from the running process, so the result must match
// getpid().
TEST(WriteServerMarkers, WritesThisProcessId) {
  TempFolder folder;
  writeServerMarkers(folder.wide());
  EXPECT_EQ(folder.read("ready"), "1");
  EXPECT_EQ(folder.read("pid"), std::to_string(getpid()));
}

// Links planted under the marker names are not written through, whichever
// kind; a marker that names a plain file is still written.
TEST(WriteServerMarkers, LinksPlantedUnderTheirNamesAreNotWrittenThrough) {
  const struct {
    bool readySymbolic;  // else a hard link
    bool pidPlanted;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    TempFolder folder;
    folder.write("victim", "precious");
    if (c.readySymbolic) {
      ASSERT_EQ(symlink(folder.at("victim").c_str(), folder.at("ready").c_str()), 0);
    } else {
      ASSERT_EQ(link(folder.at("victim").c_str(), folder.at("ready").c_str()), 0);
    }
    if (c.pidPlanted) {
      // The link points at "elsewhere", which does not exist, so writing through it would create
      // that file.
      ASSERT_EQ(symlink(folder.at("elsewhere").c_str(), folder.at("pid").c_str()), 0);
    }
    writeServerMarkers(folder.wide());
    EXPECT_EQ(folder.read("victim"), "precious") << c.readySymbolic;
    // Reading ready through the link still gives victim's content, which shows the link was
    // neither replaced nor written through.
    EXPECT_EQ(folder.read("ready"), "precious") << "still the planted link";
    EXPECT_FALSE(folder.has("elsewhere"));
    if (!c.pidPlanted) {
      EXPECT_EQ(folder.read("pid"), std::to_string(getpid()));
    }
  }
}

TEST(WriteServerMarkers, MissingFolderIsNotCreated) {
  TempFolder folder;
  writeServerMarkers(folder.wide() + u"/missing");
  // An empty listing shows that the missing subfolder was not created and that no marker landed in
  // the parent folder.
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
