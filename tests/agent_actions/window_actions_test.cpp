#include <gtest/gtest.h>

#include "expected_documents.h"
#include "stand_ins.h"
#include "window_actions.h"

namespace {

using namespace expected;

// 101..103 visible top-level windows, 201 a hidden parent of the visible
// child 202, 301 a hidden top-level window, 401 a window whose program
// does not let it change.
FakeDesktop standardDesktop() {
  FakeDesktop desktop;
  desktop.windows[101] = {};
  desktop.windows[102] = {};
  desktop.windows[103] = {};
  desktop.windows[201] = {false, 0, false};
  desktop.windows[202] = {true, 201, false};
  desktop.windows[301] = {false, 0, false};
  desktop.windows[401] = {true, 0, true};
  return desktop;
}

enum class Action { Hide, Show };

struct WindowCase {
  const char* name;
  Action action;
  std::string request;
  std::string document;
  std::vector<std::string> calls;
  std::map<uint64_t, bool> visibleAfter;
};


std::vector<std::string> acted(uint64_t window, int command) {
  const std::string w = std::to_string(window);
  return {"IsWindow " + w, "ShowWindow " + w + " " + std::to_string(command), "IsWindowVisible " + w};
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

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
     R"({"success":false,"code":"HIDE_FAILED","failed":["401"]})", acted(401, 0), {{401, true}}},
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
  FakeDesktop desktop = standardDesktop();
  const WindowOps ops = desktop.ops();
  const ResultFile file = ResultFile::fresh();
  const Outcome outcome =
      runAction(c.action == Action::Hide ? hideWindows : showWindows, ops, file, c.request);

  EXPECT_EQ(outcome.document, c.document);
  EXPECT_EQ(outcome.returned, c.document == kSuccess ? 0 : 1);
  EXPECT_EQ(desktop.calls, c.calls);
  for (const auto& [window, visible] : c.visibleAfter) {
    EXPECT_EQ(desktop.visible(window), visible) << "window " << window;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowActionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
