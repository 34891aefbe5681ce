/*
 * Drives the agent's hide-window and show-window actions against a simulated desktop through a
 * table of cases. Each case checks the result document, the return code, the logged calls, the
 * simulated time spent waiting and each listed window's final visibility. Each case builds a fresh
 * standardDesktop, runs the action through runAction with the desktop's ops, then inspects the
 * desktop directly. Only the action's sleeps move the clock, so the elapsed time fixes how long
 * the action waits for a window's thread before giving up.
 */
#include <gtest/gtest.h>

#include "expected_documents.h"
#include "stand_ins.h"
#include "window_actions.h"

namespace {

using namespace expected;

// 101..103 visible top-level windows, 201 a hidden parent of the visible
// child 202, 301 a hidden top-level window, 401 a window whose program
// does not let it change. 501 (visible), 504 (hidden) and 505 (a visible
// child of 201) belong to a thread that has stopped pumping messages; 502
// and 503 to threads that take a change after 1000 and 1001 ms.
FakeDesktop standardDesktop() {
  FakeDesktop desktop;
  desktop.windows[101] = {};
  desktop.windows[102] = {};
  desktop.windows[103] = {};
  // Fields go in FakeWindow's order: own visible style, parent, ignores ShowWindow, then takesMs.
  desktop.windows[201] = {false, 0, false};
  desktop.windows[202] = {true, 201, false};
  desktop.windows[301] = {false, 0, false};
  desktop.windows[401] = {true, 0, true};
  desktop.windows[501] = {true, 0, false, kNeverPumps};
  // 502 and 503 sit on either side of the 1000 ms wait bound the cases expect.
  desktop.windows[502] = {true, 0, false, 1000};
  desktop.windows[503] = {true, 0, false, 1001};
  desktop.windows[504] = {false, 0, false, kNeverPumps};
  desktop.windows[505] = {true, 201, false, kNeverPumps};
  return desktop;
}

enum class Action { Hide, Show };

struct WindowCase {
  const char* name;
  Action action;
  std::string request;
  std::string document;
  std::vector<std::string> calls;
  // Only the windows listed here are checked afterwards.
  std::map<uint64_t, bool> visibleAfter;
  uint64_t elapsedMs = 0;  // waited for windows' threads to take the change
};


// The calls for a window whose change is taken in time: the existence check, the asynchronous
// command, then one visibility check. The style polls between them are not logged.
std::vector<std::string> acted(uint64_t window, int command) {
  const std::string w = std::to_string(window);
  return {"IsWindow " + w, "ShowWindowAsync " + w + " " + std::to_string(command), "IsWindowVisible " + w};
}

// The change was handed over but not taken within the bound.
std::vector<std::string> notTaken(uint64_t window, int command) {
  // Here no IsWindowVisible follows. The cases require the action to poll the window's own style
  // and call IsWindowVisible only once that style matches; a wait that runs out skips the call.
  const std::string w = std::to_string(window);
  return {"IsWindow " + w, "ShowWindowAsync " + w + " " + std::to_string(command)};
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// hwnd is read before hwnds, and hwnds splits on commas with empty pieces dropped. Leading spaces
// are skipped, but a failed piece is reported as written. Digits are read as decimal up to the
// first non-digit, so text without leading digits is 0, which fails with no call. Duplicates are
// acted on and listed twice. An overflowing number becomes 18446744073709551615. A failure neither
// stops the remaining windows nor undoes earlier ones. Each change gets its own 1000 ms bound, so
// two stopped windows cost 2000 ms.
const std::vector<WindowCase> kCases = {
    {"NoHandleFields", Action::Hide, R"({"action":"hide-window"})", kNoHandle, {}, {}},
    {"OnlyEmptyPieces", Action::Hide, R"({"action":"hide-window","hwnds":",,,"})", kNoHandle, {}, {}},
    {"EmptyHwndAndHwnds", Action::Show, R"({"action":"show-window","hwnd":"","hwnds":""})", kNoHandle, {}, {}},
    {"ZeroFailsWithoutAnyCall", Action::Hide, R"({"action":"hide-window","hwnd":"0"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["0"]})", {}, {}},
    {"TextWithoutDigitsIsZero", Action::Show, R"({"action":"show-window","hwnds":"abc"})",
     R"({"success":false,"code":"SHOW_FAILED","failed":["abc"]})", {}, {}},
    {"HidesTwoWindows", Action::Hide, R"({"action":"hide-window","hwnds":"101,102"})",
     kSuccess, concat({acted(101, 0), acted(102, 0)}), {{101, false}, {102, false}, {103, true}}},
    {"AlreadyHiddenStillGetsShowWindow", Action::Hide, R"({"action":"hide-window","hwnd":"301"})",
     kSuccess, acted(301, 0), {{301, false}}},
    {"ShowsWithoutActivating", Action::Show, R"({"action":"show-window","hwnd":"301"})", kSuccess,
     acted(301, 8), {{301, true}}},
    {"ChildOfHiddenParentDoesNotShow", Action::Show, R"({"action":"show-window","hwnd":"202"})",
     R"({"success":false,"code":"SHOW_FAILED","failed":["202"]})", acted(202, 8), {{202, false}}},
    {"MissingWindowSkipsShowWindowAndTheRestGoOn", Action::Hide,
     R"({"action":"hide-window","hwnds":"101,999,102"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["999"]})",
     concat({acted(101, 0), {"IsWindow 999"}, acted(102, 0)}), {{101, false}, {102, false}}},
    {"FailedEntryKeepsItsLeadingSpace", Action::Hide, R"({"action":"hide-window","hwnds":"101, 999"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":[" 999"]})", concat({acted(101, 0), {"IsWindow 999"}}),
     {{101, false}}},
    {"LeadingSpaceStillNamesTheWindow", Action::Hide, R"({"action":"hide-window","hwnds":" 101"})",
     kSuccess, acted(101, 0), {{101, false}}},
    {"DuplicateIsActedOnTwice", Action::Hide, R"({"action":"hide-window","hwnds":"101,101"})",
     kSuccess, concat({acted(101, 0), acted(101, 0)}), {}},
    {"DuplicateFailureIsListedTwice", Action::Hide, R"({"action":"hide-window","hwnds":"999,101,999"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["999","999"]})",
     concat({{"IsWindow 999"}, acted(101, 0), {"IsWindow 999"}}), {}},
    {"HwndComesBeforeHwnds", Action::Hide, R"({"action":"hide-window","hwnds":"998,101","hwnd":"999"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["999","998"]})",
     concat({{"IsWindow 999", "IsWindow 998"}, acted(101, 0)}), {}},
    {"WindowThatDoesNotChangeFails", Action::Hide, R"({"action":"hide-window","hwnd":"401"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["401"]})", notTaken(401, 0), {{401, true}}, 1000},
    {"StoppedThreadFailsAfterOneSecondAndTheRestGoOn", Action::Hide,
     R"({"action":"hide-window","hwnds":"501,101"})", R"({"success":false,"code":"HIDE_FAILED","failed":["501"]})",
     concat({notTaken(501, 0), acted(101, 0)}), {{501, true}, {101, false}}, 1000},
    {"StoppedThreadFailsEachTime", Action::Show, R"({"action":"show-window","hwnds":"504,504"})",
     R"({"success":false,"code":"SHOW_FAILED","failed":["504","504"]})",
     concat({notTaken(504, 8), notTaken(504, 8)}), {{504, false}}, 2000},
    {"ThreadTakingTheChangeAtTheBoundSucceeds", Action::Hide, R"({"action":"hide-window","hwnd":"502"})",
     kSuccess, acted(502, 0), {{502, false}}, 1000},
    {"ThreadTakingTheChangeJustAfterTheBoundFails", Action::Hide, R"({"action":"hide-window","hwnd":"503"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["503"]})", notTaken(503, 0), {}, 1000},
    {"StoppedThreadAlreadyInTheWantedStateSucceedsAtOnce", Action::Hide,
     R"({"action":"hide-window","hwnd":"504"})", kSuccess, acted(504, 0), {{504, false}}, 0},
    // Not visible through its hidden parent, but its own style never changed.
    {"StoppedThreadUnderAHiddenParentFails", Action::Hide, R"({"action":"hide-window","hwnd":"505"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["505"]})", notTaken(505, 0), {}, 1000},
    {"PartialFailureIsNotUndone", Action::Show, R"({"action":"show-window","hwnds":"301,202"})",
     R"({"success":false,"code":"SHOW_FAILED","failed":["202"]})", concat({acted(301, 8), acted(202, 8)}),
     {{301, true}}},
    {"HexadecimalFormIsNotTheWindow", Action::Hide, R"({"action":"hide-window","hwnds":"0x65"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["0x65"]})", {}, {}},
    // Zero-padded 0x101 made of decimal digits is read as 101 decimal.
    {"ZeroPaddedHexIsReadAsDecimal", Action::Hide, R"({"action":"hide-window","hwnd":"0000000000000101"})",
     kSuccess, acted(101, 0), {{101, false}}},
    {"OverflowClampsToTheLargestHandle", Action::Hide,
     R"({"action":"hide-window","hwnd":"99999999999999999999"})",
     R"({"success":false,"code":"HIDE_FAILED","failed":["99999999999999999999"]})",
     {"IsWindow 18446744073709551615"}, {}},
};

// Failing cases are reported by name.
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class WindowActionTest : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowActionTest, AnswersAndCallsThePlatformAsExpected) {
  const WindowCase& c = GetParam();
  // A fresh desktop per case, since actions change window styles and the clock.
  FakeDesktop desktop = standardDesktop();
  // The ops capture `desktop` by pointer, so it must not move or end while they are in use.
  const WindowOps ops = desktop.ops();
  const ResultFile file = ResultFile::fresh();
  const Outcome outcome =
      runAction(c.action == Action::Hide ? hideWindows : showWindows, ops, file, c.request);

  EXPECT_EQ(outcome.document, c.document);
  EXPECT_EQ(outcome.returned, c.document == kSuccess ? 0 : 1);
  EXPECT_EQ(desktop.calls, c.calls);
  // The clock starts at 0 and only sleeps advance it, so this is the total time the action waited.
  EXPECT_EQ(desktop.now, c.elapsedMs);
  for (const auto& [window, visible] : c.visibleAfter) {
    // Visibility follows the parent chain, so window 202 stays invisible under hidden 201 even
    // with its own style set.
    EXPECT_EQ(desktop.visible(window), visible) << "window " << window;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowActionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
