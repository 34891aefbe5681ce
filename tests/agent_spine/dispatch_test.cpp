/*
 * Drives dispatchRequest with an AgentPlatform whose window, process and registry functions
 * succeed and record each call that changes something, then checks the return code, the exact
 * document in the result file and which call was made. Rows cover each known action, unrecognised
 * action texts that must reach nothing and return 1, and pid texts that do not convert; a bare
 * number pid yields the next key's text, which does not convert either, while " 100x" still gives
 * 100. A last test shows the return code holds when the file cannot be written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "agent_platform.h"
#include "dispatch.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;

// Stand-ins that succeed and log each call that changes something, so a
// test can see which action a request reached. Window 10 starts visible,
// window 11 hidden; process handles carry the pid.
struct StandIns {
  // Each entry is text such as show 10 0 or terminate 100, in call order.
  std::vector<std::string> calls;
  bool visible10 = true;
  bool visible11 = false;

  AgentPlatform platform() {
    AgentPlatform p;
    // Only windows 10 and 11 exist, so any other hwnd fails the window check.
    p.window.isWindow = [](uint64_t w) { return w == 10 || w == 11; };
    // The window's flag follows the command: 0 hides it and any other value shows it, so Hide logs
    // show 10 0 and Show logs show 11 8.
    p.window.showWindow = [this](uint64_t w, int command) {
      calls.push_back("show " + std::to_string(w) + " " + std::to_string(command));
      (w == 10 ? visible10 : visible11) = command != 0;
    };
    p.window.isWindowVisible = [this](uint64_t w) { return w == 10 ? visible10 : visible11; };
    // The style check answers the same as visibility.
    p.window.hasVisibleStyle = p.window.isWindowVisible;
    // A frozen tick count and a sleep that returns at once keep any waiting in an action from
    // taking time.
    p.window.tickCount = [] { return 0u; };
    p.window.sleep = [](uint32_t) {};
    p.process.openProcess = [this](uint32_t access, uint32_t pid) -> NativeHandle {
      calls.push_back("open " + std::to_string(access) + " " + std::to_string(pid));
      // The handle is the pid itself, so terminate 100 and priority 100 show which process was
      // opened.
      return reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(pid));
    };
    p.process.terminateProcess = [this](NativeHandle h, uint32_t) {
      calls.push_back("terminate " + std::to_string(reinterpret_cast<uintptr_t>(h)));
      return true;
    };
    p.process.setPriorityClass = [this](NativeHandle h, uint32_t priority) {
      calls.push_back("priority " + std::to_string(reinterpret_cast<uintptr_t>(h)) + " " +
                      std::to_string(priority));
      return true;
    };
    p.process.closeHandle = [](NativeHandle) {};
    // The current pid is 1, so pid 100 in the rows is never the current process.
    p.process.currentProcessId = [] { return 1u; };
    // The run key always opens as handle 1 with status 0; set and delete log the value name.
    p.registry.openRunKey = [](NativeHandle* key) {
      *key = reinterpret_cast<NativeHandle>(1);
      return 0L;
    };
    p.registry.setStringValue = [this](NativeHandle, const std::string& name, const std::string&) {
      calls.push_back("set " + name);
      return 0L;
    };
    p.registry.deleteValue = [this](NativeHandle, const std::string& name) {
      calls.push_back("delete " + name);
      return 0L;
    };
    p.registry.closeKey = [](NativeHandle) {};
    return p;
  }
};

const std::string kSuccess = R"({"success":true})";
// Result documents are compared byte for byte, with non-ASCII text spelled as escaped bytes.
const std::string kUnknown = "{\"success\":false,\"code\":\"UNKNOWN_ACTION\",\"message\":\"A\xc3\xa7\xc3\xa3o desconhecida\"}";
const std::string kKillArgs = "{\"success\":false,\"code\":\"INVALID_ARGS\",\"message\":\"pid ou processName requerido\"}";
const std::string kKillByName = "{\"success\":false,\"code\":\"NOT_IMPLEMENTED\",\"message\":\"kill by processName n\xc3\xa3o implementado\"}";
const std::string kPriorityArgs = "{\"success\":false,\"code\":\"INVALID_ARGS\",\"message\":\"pid e mode s\xc3\xa3o necess\xc3\xa1rios\"}";

struct DispatchCase {
  const char* name;
  std::string request;
  std::string document;
  int returned;
  std::string call;  // a call the action must make; empty: no call at all
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class DispatchRequestTest : public testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchRequestTest, RunsTheMatchingRowAndWritesOneDocument) {
  TempDir dir;
  StandIns standIns;
  const DispatchCase& c = GetParam();
  // The result file sits in a fresh TempDir for each case, so its whole content is the one
  // document this call wrote.
  EXPECT_EQ(dispatchRequest(standIns.platform(), c.request, dir.file(u"r.json")), c.returned);
  EXPECT_EQ(readFileBytes(dir.path / "r.json"), c.document);
  if (c.call.empty()) {
    // gtest evaluates the streamed message only on failure, so front() is reached only when calls
    // is not empty.
    EXPECT_TRUE(standIns.calls.empty()) << standIns.calls.front();
  } else {
    EXPECT_NE(std::find(standIns.calls.begin(), standIns.calls.end(), c.call), standIns.calls.end())
        << c.call;
  }
}

// FieldsBeforeAction shows the action is found wherever it stands in the object; the logged
// priority numbers are whatever the action passed for high and below.
INSTANTIATE_TEST_SUITE_P(
    Actions, DispatchRequestTest,
    testing::Values(
        DispatchCase{"Hide", R"({"action":"hide-window","hwnd":"10"})", kSuccess, 0, "show 10 0"},
        DispatchCase{"Show", R"({"action":"show-window","hwnd":"11"})", kSuccess, 0, "show 11 8"},
        DispatchCase{"Kill", R"({"action":"kill-process","pid":"100"})", kSuccess, 0, "terminate 100"},
        DispatchCase{"Priority", R"({"action":"set-priority","pid":"100","mode":"high"})", kSuccess, 0,
                     "priority 100 128"},
        DispatchCase{"AutostartAdd", R"({"action":"set-autostart","enable":"true","exePath":"C:\\a.exe"})",
                     kSuccess, 0, "set Quillane"},
        DispatchCase{"AutostartRemove", R"({"action":"set-autostart","enable":"0","exePath":"C:\\a.exe"})",
                     kSuccess, 0, "delete Quillane"},
        DispatchCase{"FieldsBeforeAction", R"({"pid":"100","mode":"below","action":"set-priority"})",
                     kSuccess, 0, "priority 100 16384"}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

// Any action text that is not exactly one of the known names, including quit, case or space
// variants and text with a zero byte, returns 1 with the unknown-action document and makes no
// logged call.
INSTANTIATE_TEST_SUITE_P(
    Unrecognised, DispatchRequestTest,
    testing::Values(
        DispatchCase{"EmptyRequest", "", kUnknown, 1, ""},
        DispatchCase{"NoAction", R"({"hwnd":"10"})", kUnknown, 1, ""},
        DispatchCase{"EmptyAction", R"({"action":"","hwnd":"10"})", kUnknown, 1, ""},
        DispatchCase{"OtherCase", R"({"action":"Hide-Window","hwnd":"10"})", kUnknown, 1, ""},
        DispatchCase{"TrailingSpace", R"({"action":"hide-window ","hwnd":"10"})", kUnknown, 1, ""},
        DispatchCase{"LeadingSpace", R"({"action":" kill-process","pid":"100"})", kUnknown, 1, ""},
        DispatchCase{"Prefix", R"({"action":"hide","hwnd":"10"})", kUnknown, 1, ""},
        DispatchCase{"Longer", R"({"action":"hide-windows","hwnd":"10"})", kUnknown, 1, ""},
        DispatchCase{"Quit", R"({"action":"quit"})", kUnknown, 1, ""},
        DispatchCase{"BareNumberAction", R"({"action":1,"hwnd":"10"})", kUnknown, 1, ""},
        DispatchCase{"ActionWithZeroByte", "{\"action\":\"hide-window\0\",\"hwnd\":\"10\"}"s,
                     kUnknown, 1, ""}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

// A pid text that is present but does not convert cannot be used: ending a
// process then falls back to the name (or asks for arguments), and a
// priority change asks for arguments. No process is opened.
INSTANTIATE_TEST_SUITE_P(
    UnusablePid, DispatchRequestTest,
    testing::Values(
        DispatchCase{"KillNoDigits", R"({"action":"kill-process","pid":"abc"})", kKillArgs, 1, ""},
        DispatchCase{"KillTooLarge", R"({"action":"kill-process","pid":"4294967296"})", kKillArgs, 1, ""},
        DispatchCase{"KillNoDigitsWithName", R"({"action":"kill-process","pid":"abc","processName":"x.exe"})",
                     kKillByName, 1, ""},
        DispatchCase{"KillTooLargeWithName",
                     R"({"action":"kill-process","processName":"x.exe","pid":"99999999999"})", kKillByName, 1, ""},
        DispatchCase{"KillBareNumberReadsNextKey", R"({"action":"kill-process","pid":100,"processName":"x.exe"})",
                     kKillByName, 1, ""},
        DispatchCase{"PriorityNoDigits", R"({"action":"set-priority","pid":"abc","mode":"high"})",
                     kPriorityArgs, 1, ""},
        DispatchCase{"PriorityTooLarge", R"({"action":"set-priority","pid":"4294967296","mode":"high"})",
                     kPriorityArgs, 1, ""},
        DispatchCase{"KillDigitsThenText", R"({"action":"kill-process","pid":" 100x"})", kSuccess, 0,
                     "terminate 100"}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

TEST(DispatchRequest, ReturnValueDoesNotDependOnTheFileBeingWritten) {
  TempDir dir;
  StandIns standIns;
  // The result path is inside a folder that does not exist, so the write fails; the return codes
  // are unchanged and the folder is not created.
  const std::u16string path = dir.file(u"missing/r.json");
  EXPECT_EQ(dispatchRequest(standIns.platform(), R"({"action":"kill-process","pid":"100"})", path), 0);
  EXPECT_EQ(dispatchRequest(standIns.platform(), R"({"action":"quit"})", path), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "missing"));
}

}  // namespace
