// Server mode of the Linux agent: it serves requests and never ends itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "agent_run_linux.h"
#include "expected_documents.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Polls every 10 ms for up to 10 s. It returns once the file holds a whole JSON document (its last
// byte is '}') or exactly "1", the ready marker. An absent or half-written file matches neither,
// so polling goes on.
std::string awaitFile(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto bytes = readFileBytes(path);
    if (bytes && !bytes->empty() && bytes->back() == '}') return *bytes;
    if (bytes && *bytes == "1") return *bytes;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(no file)";
}

// The request is written under a staging name and then renamed into place, so the agent never
// picks up a half-written request file.
void drop(const fs::path& folder, const std::string& id, const std::string& request) {
  std::ofstream(folder / ("staging-" + id)) << request;
  fs::rename(folder / ("staging-" + id), folder / ("request-" + id + ".json"));
}

TEST(LinuxServer, RefusesToEndItselfAndServesOn) {
  TempDir folder;
  Program agent = startProgram({AGENT_EXE, "--server", folder.path.string()});
  ASSERT_EQ(awaitFile(folder.path / "ready"), "1");
  const std::string pid = readFileBytes(folder.path / "pid").value_or("");
  ASSERT_EQ(pid, std::to_string(agent.pid));

  // The agent is asked to kill its own pid. The answer must be KILL_FAILED, and request 2 being
  // served shows the agent kept running.
  drop(folder.path, "1", R"({"action":"kill-process","pid":")" + pid + R"("})");
  EXPECT_EQ(awaitFile(folder.path / "result-1.json"), expected::kKillFailed);
  drop(folder.path, "2", R"({"action":"quit"})");
  EXPECT_EQ(awaitFile(folder.path / "result-2.json"), expected::kSuccess);
  const int status = agent.waitForExit(10000);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A clean quit also removes the ready marker.
  EXPECT_FALSE(fs::exists(folder.path / "ready"));
}

}  // namespace
