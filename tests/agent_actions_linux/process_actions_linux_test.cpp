// kill-process and set-priority on real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "agent_run_linux.h"
#include "expected_documents.h"

namespace {

using namespace expected;

constexpr int kNobody = 65534;

Program startSleeper(int uid = -1) { return startProgram({"/bin/sleep", "60"}, {}, uid); }

Program startThreads(int uid = -1) {
  Program program = startProgram({std::string(FIXTURE_DIR) + "/threads_fixture"}, {}, uid);
  program.readLinesUntil("ready");
  return program;
}

// The nice value of every thread of `pid`, from /proc/<pid>/task/*/stat.
std::multiset<int> threadNices(pid_t pid) {
  std::multiset<int> nices;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which ends at the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i) {
      if (i == 19) nices.insert(std::stoi(field));
    }
  }
  return nices;
}

std::multiset<int> fourTimes(int nice) { return {nice, nice, nice, nice}; }

// A pid that named a process a moment ago and names none now.
pid_t endedPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

std::string killRequest(pid_t pid) { return R"({"action":"kill-process","pid":")" + std::to_string(pid) + R"("})"; }

std::string priorityRequest(pid_t pid, const std::string& mode) {
  return R"({"action":"set-priority","pid":")" + std::to_string(pid) + R"(","mode":")" + mode + R"("})";
}

TEST(RealProcesses, KillEndsTheProcessBySigkill) {
  Program target = startSleeper();
  ASSERT_GT(target.pid, 0);
  // Trailing text after the id and a process name play no part.
  const AgentAnswer answer = runAgent(R"({"action":"kill-process","processName":"someone-else","pid":")" +
                                      std::to_string(target.pid) + R"( please"})");
  EXPECT_EQ(answer.document, kSuccess);
  EXPECT_EQ(answer.exitCode, 0);
  const int status = target.waitForExit(10000);
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(RealProcesses, AnEndedProcessAsksForElevationWithTheActionsMessage) {
  const pid_t ended = endedPid();
  const AgentAnswer killed = runAgent(killRequest(ended));
  EXPECT_EQ(killed.document, kKillRefused);
  EXPECT_EQ(killed.exitCode, 1);
  const AgentAnswer prioritised = runAgent(priorityRequest(ended, "below"));
  EXPECT_EQ(prioritised.document, kPriorityRefused);
  EXPECT_EQ(prioritised.exitCode, 1);
  // pid 0 goes to the open, which refuses it.
  EXPECT_EQ(runAgent(priorityRequest(0, "below")).document, kPriorityRefused);
}

TEST(RealProcesses, EveryThreadTakesTheModesNiceValue) {
  Program target = startThreads();
  ASSERT_GT(target.pid, 0);
  ASSERT_EQ(threadNices(target.pid).size(), 4u);
  struct Case {
    const char* mode;
    int nice;
  };
  const Case cases[] = {{"below", 10}, {"normal", 0},   {"idle", 0}, {"above", -7},
                        {"high", -14}, {"High", 0},     {"realtime", -20}};
  for (const Case& c : cases) {
    if (c.nice < 0 && geteuid() != 0) continue;  // raising needs the right to
    const AgentAnswer answer = runAgent(priorityRequest(target.pid, c.mode));
    EXPECT_EQ(answer.document, kSuccess) << c.mode;
    EXPECT_EQ(answer.exitCode, 0) << c.mode;
    EXPECT_EQ(threadNices(target.pid), fourTimes(c.nice)) << c.mode;
  }
  EXPECT_EQ(target.waitForExit(0), -1);  // still running
}

// Another user's process, and raising one's own priority without the right
// to, are refusals that ask for elevation; nothing changes.
TEST(RealProcesses, RefusalsAskForElevation) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the agent as another user";
  Program mine = startThreads();
  Program theirs = startThreads(kNobody);
  ASSERT_GT(mine.pid, 0);
  ASSERT_GT(theirs.pid, 0);
  const AgentRun asNobody{{}, kNobody};
  // The threads start at the nice value the test itself runs at, which need
  // not be 0 (a CI runner may be niced).
  const std::multiset<int> mineBefore = threadNices(mine.pid);

  EXPECT_EQ(runAgent(killRequest(mine.pid), asNobody).document, kKillRefused);
  EXPECT_EQ(mine.waitForExit(0), -1);
  EXPECT_EQ(runAgent(priorityRequest(mine.pid, "below"), asNobody).document, kPriorityRefused);
  EXPECT_EQ(threadNices(mine.pid), mineBefore);

  // Lowering its own user's process is allowed, raising it back is not.
  EXPECT_EQ(runAgent(priorityRequest(theirs.pid, "below"), asNobody).document, kSuccess);
  const AgentAnswer raised = runAgent(priorityRequest(theirs.pid, "high"), asNobody);
  EXPECT_EQ(raised.document, kPriorityRefused);
  EXPECT_EQ(raised.exitCode, 1);
  EXPECT_EQ(threadNices(theirs.pid), fourTimes(10));
}

}  // namespace
