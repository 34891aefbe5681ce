// The real action_agent.exe serving a folder, driven the way the host
// drives it: requests written under another name and renamed into place,
// results read until they are whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "result.h"

namespace {

namespace fs = std::filesystem;

// The expected bytes of the reply to any action the server does not know, built once with
// errorResult so every unknown-action case compares against the same whole document.
const std::string kUnknownAction = errorResult("UNKNOWN_ACTION", "Ação desconhecida");
// The upper bound for every wait in these tests, in milliseconds; waitFor and hasEnded default to
// it.
constexpr DWORD kPatienceMs = 15000;

// Unix paths from the build work as they are under Wine once on drive Z:.
std::wstring windowsPath(const std::string& unixPath) {
  // Each byte is widened as it is, so /tmp/w becomes Z:\tmp\w.
  std::wstring out = L"Z:";
  for (char c : unixPath) out += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return out;
}

// Polls condition every 20 ms until it holds or patienceMs has passed, then checks once more so a
// late success still counts; with 15000 ms that is 750 polls before the final check.
bool waitFor(const std::function<bool()>& condition, DWORD patienceMs = kPatienceMs) {
  for (DWORD waited = 0; waited < patienceMs; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lets unique_ptr close a Windows handle when a Handle is reset or destroyed.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct Agent {
  Handle process;
  DWORD id = 0;
};

// Launches the agent in server mode on folder, quoting both paths so spaces survive. On failure
// the returned Agent has a null process and id 0, which callers check; on success the thread
// handle is closed at once because only the process handle is kept.
Agent startAgent(const std::wstring& folder) {
  std::wstring command = L"\"" + windowsPath(AGENT_EXE) + L"\" --server \"" + folder + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Agent agent;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    agent.process.reset(info.hProcess);
    agent.id = info.dwProcessId;
  }
  return agent;
}

// Waits up to patienceMs for the process to end; a patience of 0 only asks whether it has ended
// already.
bool hasEnded(const Agent& agent, DWORD patienceMs = kPatienceMs) {
  return WaitForSingleObject(agent.process.get(), patienceMs) == WAIT_OBJECT_0;
}

DWORD exitCode(const Agent& agent) {
  DWORD code = 12345;
  GetExitCodeProcess(agent.process.get(), &code);
  return code;
}

// One served folder, emptied first, and the agent serving it.
class ServedFolder : public ::testing::Test {
 protected:
  fs::path folder;
  Agent agent;

  // Each test gets a folder named after itself under WORK_DIR, cleared of any earlier run, and
  // does not start until the agent has written 1 into ready.
  void SetUp() override {
    folder = fs::path(windowsPath(WORK_DIR)) /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    clear();
    fs::create_directories(folder);
    agent = startAgent(folder.wstring());
    ASSERT_TRUE(agent.process) << "agent did not start";
    ASSERT_TRUE(waitFor([&] { return readAll(folder / "ready") == "1"; }));
  }
  void TearDown() override {
    // An agent still running is killed with exit code 99 and waited for before clear, since the
    // served folder is held while the agent runs.
    if (agent.process && !hasEnded(agent, 0)) {
      TerminateProcess(agent.process.get(), 99);
      hasEnded(agent);
    }
    clear();
  }
  // Read-only files are made normal first so remove_all can delete them; the error_code forms keep
  // a missing folder from throwing.
  void clear() {
    std::error_code ignored;
    for (const auto& item : fs::directory_iterator(folder, ignored)) {
      SetFileAttributesW(item.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(folder, ignored);
  }

  // Written under a name the server does not look at, then renamed.
  void drop(const std::string& name, const std::string& content, bool readOnly = false) {
    // The temporary stream closes before the rename, so the request appears whole under its served
    // name; MOVEFILE_REPLACE_EXISTING lets a name be reused, and readOnly is set before the rename
    // so the file arrives read-only.
    const fs::path staging = folder / ("staging-" + name);
    std::ofstream(staging, std::ios::binary) << content;
    if (readOnly) SetFileAttributesW(staging.c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(MoveFileExW(staging.c_str(), (folder / name).c_str(), MOVEFILE_REPLACE_EXISTING));
  }
  // A result can be seen before it is complete: read it until it is whole.
  std::string result(const std::string& name) {
    // On timeout the last read is returned as it is, possibly empty, so the comparison fails
    // showing what was there.
    std::string text;
    waitFor([&] {
      text = readAll(folder / name);
      return !text.empty() && text.back() == '}';
    });
    return text;
  }
  bool exists(const std::string& name) const { return fs::exists(folder / name); }
  // Checks the order the host relies on: once ready is gone the quit result must already be
  // complete, and then the agent must end with exit code 0.
  void quit() {
    drop("request-quit.json", R"({"action":"quit"})");
    ASSERT_TRUE(waitFor([&] { return !exists("ready"); }));
    EXPECT_EQ(readAll(folder / "result-quit.json"), successResult())
        << "answered before the ready file goes";
    ASSERT_TRUE(hasEnded(agent));
    EXPECT_EQ(exitCode(agent), 0u);
  }
};

TEST_F(ServedFolder, MarkersThenQuitEndsWithReadyGoneAndPidKept) {
  // The pid file holds the agent's process id in decimal.
  EXPECT_EQ(readAll(folder / "pid"), std::to_string(agent.id));
  // An extra field does not stop quit; waiting for the request to vanish shows it was taken before
  // the next one is dropped.
  drop("request-q.json", R"({"action":"quit","hwnd":"1"})");
  ASSERT_TRUE(waitFor([&] { return !exists("request-q.json"); }));
  drop("request-later.json", R"({"action":"hide-window","hwnd":"0"})");

  ASSERT_TRUE(hasEnded(agent));
  EXPECT_EQ(exitCode(agent), 0u);
  EXPECT_EQ(readAll(folder / "result-q.json"), successResult());
  EXPECT_FALSE(exists("ready"));
  EXPECT_EQ(readAll(folder / "pid"), std::to_string(agent.id));
  EXPECT_TRUE(exists("request-later.json")) << "a waiting request stays unserved";
  EXPECT_FALSE(exists("result-later.json"));
}

TEST_F(ServedFolder, AnswersEachRequestUnderItsId) {
  const std::string hideZero = R"({"action":"hide-window","hwnd":"0"})";
  // Each row pins how a result name follows from a request name: the id is the text between the
  // prefix and the first dot, possibly empty, and a name in another case is still served with its
  // whole stem as id. A leading byte-order mark is skipped, and an empty file or a quit spelled
  // differently gets the unknown-action reply without ending the server.
  const struct {
    std::string request;
    std::string content;
    std::string resultName;
    std::string answer;
  } cases[] = {
      {"request-7.json", hideZero, "result-7.json", failedListResult("HIDE_FAILED", {"0"})},
      {"request-a.b.json", R"({"action":"nothing"})", "result-a.json", kUnknownAction},
      {"request-.json", R"({"action":"nothing"})", "result-.json", kUnknownAction},
      {"REQUEST-Caps.json", R"({"action":"nothing"})", "result-REQUEST-Caps.json", kUnknownAction},
      {"request-empty.json", "", "result-empty.json", kUnknownAction},
      {"request-bom.json", "\xef\xbb\xbf" + hideZero, "result-bom.json",
       failedListResult("HIDE_FAILED", {"0"})},
      {"request-Q1.json", R"({"action":"Quit"})", "result-Q1.json", kUnknownAction},
      {"request-Q2.json", R"({"action":" quit"})", "result-Q2.json", kUnknownAction},
  };
  for (const auto& c : cases) {
    drop(c.request, c.content);
    EXPECT_EQ(result(c.resultName), c.answer) << c.request;
    EXPECT_FALSE(exists(c.request)) << c.request;
    EXPECT_TRUE(exists("ready")) << "still serving after " << c.request;
  }
  quit();
}

TEST_F(ServedFolder, ServesTwoWaitingRequests) {
  // Both requests are written before either is renamed, so the server can find two waiting at
  // once; hwnds 0,0 yields one failure entry per piece.
  std::ofstream(folder / "staging-1", std::ios::binary) << R"({"action":"one"})";
  std::ofstream(folder / "staging-2", std::ios::binary) << R"({"action":"hide-window","hwnds":"0,0"})";
  ASSERT_TRUE(MoveFileW((folder / "staging-1").c_str(), (folder / "request-1.json").c_str()));
  ASSERT_TRUE(MoveFileW((folder / "staging-2").c_str(), (folder / "request-2.json").c_str()));
  EXPECT_EQ(result("result-1.json"), kUnknownAction);
  EXPECT_EQ(result("result-2.json"), failedListResult("HIDE_FAILED", {"0", "0"}));
  EXPECT_FALSE(exists("request-1.json"));
  EXPECT_FALSE(exists("request-2.json"));
  quit();
}

TEST_F(ServedFolder, ReadOnlyRequestIsServedOnceUntilReplaced) {
  // A read-only request is answered but cannot be deleted; the server must not answer it again on
  // later polls.
  drop("request-ro.json", R"({"action":"first"})", true);
  EXPECT_EQ(result("result-ro.json"), kUnknownAction);
  ASSERT_TRUE(exists("request-ro.json")) << "a read-only file cannot be deleted";
  ASSERT_TRUE(DeleteFileW((folder / "result-ro.json").c_str()));

  drop("request-next.json", R"({"action":"hide-window","hwnd":"0"})");
  EXPECT_EQ(result("result-next.json"), failedListResult("HIDE_FAILED", {"0"}))
      << "requests behind the kept file are still served";
  Sleep(600);  // several polls
  EXPECT_FALSE(exists("result-ro.json")) << "the kept file was served again";
  EXPECT_TRUE(exists("request-ro.json"));

  // Clearing the attribute lets drop replace the kept file; the new file under the same name is
  // served and removed.
  SetFileAttributesW((folder / "request-ro.json").c_str(), FILE_ATTRIBUTE_NORMAL);
  drop("request-ro.json", R"({"action":"hide-window","hwnd":"0"})");
  EXPECT_EQ(result("result-ro.json"), failedListResult("HIDE_FAILED", {"0"}))
      << "a new request under the same name is served";
  EXPECT_TRUE(waitFor([&] { return !exists("request-ro.json"); }));
  quit();
}

// A scanner may hold a new request without sharing: it cannot be opened
// nor deleted. It is left alone, not answered, until it can be read.
TEST_F(ServedFolder, RequestHeldWithoutSharingIsServedOnceReleased) {
  drop("request-held.json", R"({"action":"hide-window","hwnd":"0"})");
  // Share mode 0 opens the file exclusively, so the server can neither read nor delete it until
  // held is reset.
  Handle held(CreateFileW((folder / "request-held.json").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr));
  ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
  drop("request-next.json", R"({"action":"nothing"})");
  EXPECT_EQ(result("result-next.json"), kUnknownAction) << "requests behind the held one are served";
  Sleep(500);  // several polls
  EXPECT_FALSE(exists("result-held.json")) << "a request that was never read was answered";
  EXPECT_TRUE(exists("request-held.json"));

  held.reset();
  EXPECT_EQ(result("result-held.json"), failedListResult("HIDE_FAILED", {"0"}));
  EXPECT_TRUE(waitFor([&] { return !exists("request-held.json"); }));
  quit();
}

// Markers and results are not written through hard links planted under
// their names, and the served folder cannot be renamed away while served.
TEST(ServerLinks, NothingIsWrittenThroughPlantedLinksAndTheFolderStays) {
  // Runs without the fixture because the links must be planted before the agent starts.
  const fs::path root = fs::path(windowsPath(WORK_DIR)) / "links";
  std::error_code ignored;
  fs::remove_all(root, ignored);
  const fs::path folder = root / "served";
  fs::create_directories(folder);
  std::ofstream(root / "victim", std::ios::binary) << "precious";
  // pid and result-1.json are hard links to victim, whose text must still be precious after the
  // agent writes its markers and the result for request 1.
  ASSERT_TRUE(CreateHardLinkW((folder / "pid").c_str(), (root / "victim").c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkW((folder / "result-1.json").c_str(), (root / "victim").c_str(), nullptr));

  Agent agent = startAgent(folder.wstring());
  ASSERT_TRUE(agent.process);
  ASSERT_TRUE(waitFor([&] { return readAll(folder / "ready") == "1"; })) << "a plain marker is still written";
  EXPECT_FALSE(MoveFileW(folder.c_str(), (root / "moved").c_str())) << "the served folder was renamed";
  EXPECT_FALSE(fs::exists(root / "moved"));

  std::ofstream(folder / "staging-1", std::ios::binary) << R"({"action":"hide-window","hwnd":"0"})";
  ASSERT_TRUE(MoveFileW((folder / "staging-1").c_str(), (folder / "request-1.json").c_str()));
  ASSERT_TRUE(waitFor([&] { return !fs::exists(folder / "request-1.json"); }));
  std::ofstream(folder / "staging-q", std::ios::binary) << R"({"action":"quit"})";
  ASSERT_TRUE(MoveFileW((folder / "staging-q").c_str(), (folder / "request-q.json").c_str()));
  ASSERT_TRUE(hasEnded(agent));
  EXPECT_EQ(exitCode(agent), 0u);
  EXPECT_EQ(readAll(folder / "result-q.json"), successResult());
  EXPECT_EQ(readAll(root / "victim"), "precious");
  EXPECT_TRUE(MoveFileW(folder.c_str(), (root / "moved").c_str())) << "released when the server ends";
  fs::remove_all(root, ignored);
}

// Ending itself would leave the request unanswered and "ready" standing
// for a dead server; its own priority may still be set.
TEST_F(ServedFolder, NeverEndsItself) {
  const std::string self = std::to_string(agent.id);
  // Killing its own pid must fail with KILL_FAILED while lowering its own priority succeeds, and
  // afterwards the agent still runs with ready still 1.
  drop("request-k.json", R"({"action":"kill-process","pid":")" + self + R"("})");
  EXPECT_EQ(result("result-k.json"), errorResult("KILL_FAILED", "Falha ao terminar processo"));
  drop("request-p.json", R"({"action":"set-priority","pid":")" + self + R"(","mode":"below"})");
  EXPECT_EQ(result("result-p.json"), successResult());
  EXPECT_FALSE(hasEnded(agent, 0));
  EXPECT_EQ(readAll(folder / "ready"), "1");
  quit();
}

TEST(ServerFolderMissing, WritesNoMarkersAndKeepsPolling) {
  // The served folder and its parent are removed first; the agent must keep running for 1.5 s
  // without creating either, and is then killed with code 99.
  const fs::path missing = fs::path(windowsPath(WORK_DIR)) / "missing" / "folder";
  std::error_code ignored;
  fs::remove_all(missing.parent_path(), ignored);
  Agent agent = startAgent(missing.wstring());
  ASSERT_TRUE(agent.process);
  EXPECT_FALSE(hasEnded(agent, 1500));
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  TerminateProcess(agent.process.get(), 99);
  EXPECT_TRUE(hasEnded(agent));
}

}  // namespace
