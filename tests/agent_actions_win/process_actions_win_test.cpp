/*
 * Starts real processes and checks that the agent's kill-process and set-priority actions take
 * effect on them. startIdleFixture gives a live target with a pid and a process handle, and
 * waitForExit reads its exit code. Requests that cannot open their target must answer with that
 * action's own refusal document and exit code 1.
 */
#include <gtest/gtest.h>

#include "agent_run_win.h"
#include "expected_documents.h"

namespace {

using namespace expected;

// The pid text carries a trailing word and a processName naming another program. The kill still
// succeeds, so only the leading digits of pid are used and the name is ignored when a pid is
// given.
TEST(RealProcesses, KillEndsTheProcessWithExitCodeOne) {
  Program target = startIdleFixture();
  ASSERT_NE(target.pid, 0u);
  // Trailing text after the id and a process name play no part.
  const AgentAnswer answer = runAgent(R"({"action":"kill-process","processName":"someone-else.exe","pid":")" +
                                      std::to_string(target.pid) + R"( please"})");
  EXPECT_EQ(answer.document, kSuccess);
  EXPECT_EQ(answer.exitCode, 0u);
  // Exit code 1 is the one the agent gives the killed process, which shows it was terminated and
  // did not leave on its own.
  EXPECT_EQ(target.waitForExit(10000), 1u);
}

// A mode text paired with the priority class expected to be read back afterwards.
struct ModeCase {
  const char* mode;
  DWORD priorityClass;
};

// All modes are applied in turn to one process. "idle" and the capitalised "High" both end in the
// normal class, yet are still answered with success.
TEST(RealProcesses, EveryModeIsAccepted) {
  Program target = startIdleFixture();
  ASSERT_NE(target.pid, 0u);
  const ModeCase cases[] = {
      {"high", HIGH_PRIORITY_CLASS},     {"realtime", REALTIME_PRIORITY_CLASS}, {"above", ABOVE_NORMAL_PRIORITY_CLASS},
      {"below", BELOW_NORMAL_PRIORITY_CLASS}, {"normal", NORMAL_PRIORITY_CLASS}, {"idle", NORMAL_PRIORITY_CLASS},
      {"High", NORMAL_PRIORITY_CLASS},
  };
  for (const ModeCase& c : cases) {
    const AgentAnswer answer = runAgent(R"({"action":"set-priority","pid":")" + std::to_string(target.pid) +
                                        R"(","mode":")" + c.mode + R"("})");
    EXPECT_EQ(answer.document, kSuccess) << c.mode;
    EXPECT_EQ(answer.exitCode, 0u) << c.mode;
    // Wine reads every class back as 0; Windows shows the class set.
    const DWORD readBack = GetPriorityClass(target.process.get());
    if (readBack != 0) {
      EXPECT_EQ(readBack, c.priorityClass) << c.mode;
    }
  }
  // After every change the target is still running, so setting priority never ends it.
  EXPECT_EQ(target.waitForExit(0), STILL_ACTIVE);
}

struct RefusedCase {
  const char* request;
  const std::string* document;
};

// Each pid names a process the agent cannot open, including pid 0 for set-priority. The answer
// must be the refusal document of the requested action, with exit code 1.
TEST(RealProcesses, RefusedOpensAskForElevationWithTheActionsMessage) {
  const RefusedCase cases[] = {
      {R"({"action":"kill-process","pid":"4294967292"})", &kKillRefused},
      {R"({"action":"set-priority","pid":"4294967292","mode":"high"})", &kPriorityRefused},
      {R"({"action":"set-priority","pid":"0","mode":"below"})", &kPriorityRefused},
  };
  for (const RefusedCase& c : cases) {
    const AgentAnswer answer = runAgent(c.request);
    EXPECT_EQ(answer.document, *c.document) << c.request;
    EXPECT_EQ(answer.exitCode, 1u) << c.request;
  }
}

}  // namespace
