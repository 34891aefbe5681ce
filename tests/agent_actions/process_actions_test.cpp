/*
 * Drives the agent's kill-process and set-priority actions through a table of cases. Each case
 * gives a JSON request, the result document it must produce and the exact list of recorded
 * platform calls. Every case builds a fresh FakeProcesses and result file, hands the fake's ops to
 * the action through runAction, and compares the document, the return code and the call log. Each
 * close in the log also records whether the document already existed, so the order of writing and
 * closing is part of what is checked.
 */
#include <gtest/gtest.h>

#include "expected_documents.h"
#include "process_actions.h"
#include "stand_ins.h"

namespace {

using namespace expected;

// Processes 42 and 7 (the agent itself) can be opened; every other id is
// refused, as the platform refuses ids that name no process, protected
// processes and id 0.
enum class Action { Kill, Priority };

// One row of the table; `name` also becomes the generated test's name, so it must be unique and
// use only characters gtest accepts in names.
struct ProcessCase {
  const char* name;
  Action action;
  std::string request;
  std::string document;
  // The FakeProcesses call log expected, in order; empty means the action must answer without
  // touching the platform.
  std::vector<std::string> calls;
  // Sets both success flags together, because each case reaches only one of the two calls.
  bool platformCallFails = false;  // TerminateProcess or SetPriorityClass
  bool platformCallRefused = false;
};


// Open, terminate with exit code 1, then close before the document is written; the access mask is
// compared as recorded hex text.
const std::vector<std::string> kKilled42 = {"OpenProcess 0x1 42 -> h1", "TerminateProcess h1 1",
                                            "CloseHandle h1 before document"};

// The successful sequence for process 42, with the class given in the fake's lowercase hex form
// such as "0x80".
std::vector<std::string> prioritySet(const char* priorityClass) {
  return {"OpenProcess 0x200 42 -> h1", std::string("SetPriorityClass h1 ") + priorityClass,
          "CloseHandle h1 before document"};
}

// For kill, an unusable pid (zero, no leading digits, or above 4294967295) counts as absent.
// Parsing skips leading spaces and a plus sign and stops at the first non-digit. Negatives wrap:
// "-1" becomes 4294967295 and "-4294967289" becomes 4294967296 - 4294967289 = 7, the agent's own
// id, which is refused before any call. For priority, mode must match exactly or falls back to the
// normal class, and pid 0 still reaches OpenProcess.
const std::vector<ProcessCase> kCases = {
    // kill-process
    {"KillWithoutPidOrName", Action::Kill, R"({"action":"kill-process"})", kKillArgs, {}},
    {"KillPidZero", Action::Kill, R"({"action":"kill-process","pid":"0"})", kKillArgs, {}},
    {"KillPidZeroWithName", Action::Kill, R"({"action":"kill-process","pid":"0","processName":"app.exe"})",
     kKillByName, {}},
    {"KillByNameOnly", Action::Kill, R"({"action":"kill-process","processName":"app.exe"})", kKillByName, {}},
    {"KillUnusablePidCountsAsNone", Action::Kill, R"({"action":"kill-process","pid":"abc"})", kKillArgs, {}},
    {"KillOutOfRangePidWithName", Action::Kill,
     R"({"action":"kill-process","pid":"4294967296","processName":"app.exe"})", kKillByName, {}},
    {"KillEndsWithExitCodeOneAndCloses", Action::Kill, R"({"action":"kill-process","pid":"42"})", kSuccess,
     kKilled42},
    {"KillIgnoresNameWhenPidIsUsable", Action::Kill,
     R"({"action":"kill-process","processName":"other.exe","pid":"42"})", kSuccess, kKilled42},
    {"KillPidWithTrailingWord", Action::Kill, R"({"action":"kill-process","pid":"42 please"})", kSuccess,
     kKilled42},
    {"KillPidWithLeadingSpaces", Action::Kill, R"({"action":"kill-process","pid":"  42"})", kSuccess, kKilled42},
    {"KillRefusedNeverTerminates", Action::Kill, R"({"action":"kill-process","pid":"43"})", kKillRefused,
     {"OpenProcess 0x1 43 refused"}},
    {"KillMinusOneIsTheLargestId", Action::Kill, R"({"action":"kill-process","pid":"-1"})", kKillRefused,
     {"OpenProcess 0x1 4294967295 refused"}},
    {"KillSelfIsRefusedWithoutAnyCall", Action::Kill, R"({"action":"kill-process","pid":"7"})", kKillFailed, {}},
    {"KillSelfInAnotherSpelling", Action::Kill, R"({"action":"kill-process","pid":" +7 me","processName":"x"})",
     kKillFailed, {}},
    {"KillSelfAsWrappedNegative", Action::Kill, R"({"action":"kill-process","pid":"-4294967289"})", kKillFailed,
     {}},
    {"KillTerminateFailsStillCloses", Action::Kill, R"({"action":"kill-process","pid":"42"})", kKillFailed,
     kKilled42, true},
    {"KillRefusedByTheCallAsksForElevation", Action::Kill, R"({"action":"kill-process","pid":"42"})",
     kKillRefused, kKilled42, false, true},
    // set-priority
    {"PriorityWithoutFields", Action::Priority, R"({"action":"set-priority"})", kPriorityArgs, {}},
    {"PriorityWithoutMode", Action::Priority, R"({"action":"set-priority","pid":"42"})", kPriorityArgs, {}},
    {"PriorityWithEmptyMode", Action::Priority, R"({"action":"set-priority","pid":"42","mode":""})",
     kPriorityArgs, {}},
    {"PriorityWithoutPid", Action::Priority, R"({"action":"set-priority","mode":"high"})", kPriorityArgs, {}},
    {"PriorityUnusablePid", Action::Priority, R"({"action":"set-priority","pid":"abc","mode":"high"})",
     kPriorityArgs, {}},
    {"PriorityPidZeroGoesToTheOpen", Action::Priority, R"({"action":"set-priority","pid":"0","mode":"high"})",
     kPriorityRefused, {"OpenProcess 0x200 0 refused"}},
    {"PriorityRefused", Action::Priority, R"({"action":"set-priority","pid":"43","mode":"below"})",
     kPriorityRefused, {"OpenProcess 0x200 43 refused"}},
    {"PriorityHigh", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"high"})", kSuccess,
     prioritySet("0x80")},
    {"PriorityRealtime", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"realtime"})", kSuccess,
     prioritySet("0x100")},
    {"PriorityAbove", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"above"})", kSuccess,
     prioritySet("0x8000")},
    {"PriorityBelow", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"below"})", kSuccess,
     prioritySet("0x4000")},
    {"PriorityNormal", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"normal"})", kSuccess,
     prioritySet("0x20")},
    {"PriorityIdleIsNormal", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"idle"})", kSuccess,
     prioritySet("0x20")},
    {"PriorityCapitalHighIsNormal", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"High"})",
     kSuccess, prioritySet("0x20")},
    {"PriorityHighWithSpaceIsNormal", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"high "})",
     kSuccess, prioritySet("0x20")},
    {"PriorityOfSelfIsAllowed", Action::Priority, R"({"action":"set-priority","pid":"7","mode":"below"})",
     kSuccess, {"OpenProcess 0x200 7 -> h1", "SetPriorityClass h1 0x4000", "CloseHandle h1 before document"}},
    {"PriorityFailsAnswersThenCloses", Action::Priority, R"({"action":"set-priority","pid":"42","mode":"above"})",
     kPriorityFailed, {"OpenProcess 0x200 42 -> h1", "SetPriorityClass h1 0x8000", "CloseHandle h1 after document"},
     true},
    {"PriorityRefusedByTheCallAsksForElevation", Action::Priority,
     R"({"action":"set-priority","pid":"42","mode":"high"})", kPriorityRefused, prioritySet("0x80"), false, true},
};

// Failing cases are reported by name.
void PrintTo(const ProcessCase& c, std::ostream* out) { *out << c.name; }

class ProcessActionTest : public testing::TestWithParam<ProcessCase> {};

TEST_P(ProcessActionTest, AnswersAndCallsThePlatformAsExpected) {
  const ProcessCase& c = GetParam();
  const ResultFile file = ResultFile::fresh();
  FakeProcesses processes;
  // The agent's own id is openable here, so the kill rows that expect no call for id 7 show that
  // the action itself refuses to kill its own process.
  processes.openable = {42, processes.selfPid};
  // Lets each close record whether the document already existed, giving the "before document" or
  // "after document" suffix.
  processes.result = &file;
  processes.terminateSucceeds = !c.platformCallFails;
  processes.setPrioritySucceeds = !c.platformCallFails;
  // FakeProcesses checks refusal before the success flags, so a refused case answers with refusal
  // whatever those flags hold.
  processes.terminateRefused = c.platformCallRefused;
  processes.setPriorityRefused = c.platformCallRefused;
  // The ops capture a pointer to `processes`, which must stay in place while the action runs.
  const ProcessOps ops = processes.ops();

  // Both actions have the signature runAction's template expects, so the conditional yields one
  // function pointer type and Ops is deduced as ProcessOps.
  const Outcome outcome = runAction(c.action == Action::Kill ? killProcess : setPriority, ops, file, c.request);

  EXPECT_EQ(outcome.document, c.document);
  EXPECT_EQ(outcome.returned, c.document == kSuccess ? 0 : 1);
  EXPECT_EQ(processes.calls, c.calls);
}

// Names each generated test after its case, e.g.
// Cases/ProcessActionTest.AnswersAndCallsThePlatformAsExpected/KillPidZero.
INSTANTIATE_TEST_SUITE_P(Cases, ProcessActionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProcessCase>& info) { return info.param.name; });

}  // namespace
