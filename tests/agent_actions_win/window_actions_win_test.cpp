/*
 * Drives hide-window and show-window against real windows made by a separate fixture program,
 * whose decimal handles arrive by name in fixture.handles. Handles come from "hwnd" and the
 * comma-separated "hwnds", in that order. Success is judged by real visibility, and failed entries
 * are echoed back in the answer's "failed" list exactly as written. The StuckWindow tests add a
 * window whose thread no longer pumps messages. The last test checks that odd item text still
 * yields a parsable answer.
 */
#include <gtest/gtest.h>

#include "agent_run_win.h"
#include "expected_documents.h"

namespace {

using namespace expected;

class RealWindows : public testing::Test {
 protected:
  // Every later test depends on these names and states: the three titled windows visible, and
  // "destroyed" no longer a window.
  void SetUp() override {
    fixture = startWindowsFixture(L"Alpha Beta Gamma");
    ASSERT_NE(fixture.program.pid, 0u) << "fixture did not start";
    for (const char* name : {"pid", "Alpha", "Beta", "Gamma", "hiddenParent", "child", "destroyed"}) {
      ASSERT_EQ(fixture.handles.count(name), 1u) << "fixture did not report " << name;
    }
    // The fixture's reported pid must match the process that was started, so the handles belong to
    // that program.
    ASSERT_EQ(fixture.handles["pid"], std::to_string(fixture.program.pid));
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ASSERT_TRUE(IsWindowVisible(fixture.window(name))) << name;
    ASSERT_FALSE(IsWindow(fixture.window("destroyed")));
  }

  // Handle text exactly as the fixture wrote it, ready to splice into a request.
  std::string handle(const char* name) { return fixture.handles[name]; }

  FixtureWindows fixture;
};

// Two comma-separated handles in one "hwnds" are both hidden, while the third window is left
// alone.
TEST_F(RealWindows, HidesTwoWindowsThenShowsThemWithoutActivating) {
  const AgentAnswer hidden =
      runAgent(R"({"action":"hide-window","hwnds":")" + handle("Alpha") + "," + handle("Beta") + R"("})");
  EXPECT_EQ(hidden.document, kSuccess);
  EXPECT_EQ(hidden.exitCode, 0u);
  EXPECT_FALSE(IsWindowVisible(fixture.window("Alpha")));
  EXPECT_FALSE(IsWindowVisible(fixture.window("Beta")));
  EXPECT_TRUE(IsWindowVisible(fixture.window("Gamma")));

  // Gamma holds the activation; showing the others must leave it there.
  SetForegroundWindow(fixture.window("Gamma"));
  const HWND foreground = GetForegroundWindow();
  // "hwnd" and "hwnds" are combined, so Alpha from one and Beta from the other are both shown.
  const AgentAnswer shown = runAgent(R"({"action":"show-window","hwnd":")" + handle("Alpha") + R"(","hwnds":")" +
                                     handle("Beta") + R"("})");
  EXPECT_EQ(shown.document, kSuccess);
  EXPECT_EQ(shown.exitCode, 0u);
  EXPECT_TRUE(IsWindowVisible(fixture.window("Alpha")));
  EXPECT_TRUE(IsWindowVisible(fixture.window("Beta")));
  // The foreground window is unchanged, so showing does not activate the shown windows.
  EXPECT_EQ(GetForegroundWindow(), foreground);
}

// Gamma is listed twice and hiddenParent is already hidden; neither counts as a failure.
TEST_F(RealWindows, HidingAnAlreadyHiddenWindowSucceeds) {
  const std::string request = R"({"action":"hide-window","hwnds":")" + handle("Gamma") + "," + handle("Gamma") +
                              "," + handle("hiddenParent") + R"("})";
  const AgentAnswer answer = runAgent(request);
  EXPECT_EQ(answer.document, kSuccess);
  EXPECT_EQ(answer.exitCode, 0u);
  EXPECT_FALSE(IsWindowVisible(fixture.window("Gamma")));
}

// Entries are listed in request order, "hwnd" first. Each keeps the text it was written with: "0"
// for a null handle, and " " plus the dead handle with its space. The valid entries, " Alpha"
// included, are still hidden.
TEST_F(RealWindows, FailedEntriesAreListedAsWrittenInRequestOrder) {
  const std::string dead = handle("destroyed");
  const std::string request = R"({"action":"hide-window","hwnd":")" + dead + R"(","hwnds":")" + handle("Gamma") +
                              ",0, " + dead + ", " + handle("Alpha") + R"("})";
  const AgentAnswer answer = runAgent(request);
  EXPECT_EQ(answer.document,
            R"({"success":false,"code":"HIDE_FAILED","failed":[")" + dead + R"(","0"," )" + dead + R"("]})");
  EXPECT_EQ(answer.exitCode, 1u);
  // The good entries were acted on, the space before Alpha notwithstanding.
  EXPECT_FALSE(IsWindowVisible(fixture.window("Gamma")));
  EXPECT_FALSE(IsWindowVisible(fixture.window("Alpha")));
  EXPECT_TRUE(IsWindowVisible(fixture.window("Beta")));
}

// The child keeps WS_VISIBLE but stays invisible under its hidden parent. The agent reports it as
// failed because it checks real visibility, not the style bit.
TEST_F(RealWindows, ChildOfAHiddenParentCannotBeShown) {
  const AgentAnswer answer = runAgent(R"({"action":"show-window","hwnds":")" + handle("child") + R"("})");
  EXPECT_EQ(answer.document, R"({"success":false,"code":"SHOW_FAILED","failed":[")" + handle("child") + R"("]})");
  EXPECT_EQ(answer.exitCode, 1u);
  EXPECT_FALSE(IsWindowVisible(fixture.window("child")));
  EXPECT_TRUE(GetWindowLongPtrW(fixture.window("child"), GWL_STYLE) & WS_VISIBLE);
}

// Only empty items between commas, so there is no handle at all: kNoHandle and exit code 1, with
// every window untouched.
TEST_F(RealWindows, RequestWithoutHandlesTouchesNothing) {
  const AgentAnswer answer = runAgent(R"({"action":"hide-window","hwnds":",,"})");
  EXPECT_EQ(answer.document, kNoHandle);
  EXPECT_EQ(answer.exitCode, 1u);
  for (const char* name : {"Alpha", "Beta", "Gamma"}) EXPECT_TRUE(IsWindowVisible(fixture.window(name))) << name;
}

// A window whose thread has stopped pumping messages cannot take the
// change: after a second it is listed as failed and the agent goes on.
class StuckWindow : public testing::Test {
 protected:
  // Starts a fixture with a normal window and one whose thread stops pumping after it is shown.
  void SetUp() override {
    fixture = startWindowsFixture(L"Alpha stuckOne");
    ASSERT_NE(fixture.program.pid, 0u) << "fixture did not start";
    ASSERT_EQ(fixture.handles.count("stuckOne"), 1u) << "fixture did not report its stuck window";
    ASSERT_TRUE(IsWindowVisible(fixture.window("stuckOne")));
  }

  std::string handle(const char* name) { return fixture.handles[name]; }

  FixtureWindows fixture;
};

// The stuck window is given about a second, checked as at least 900 ms and well under ten seconds.
// It is then listed as failed while the next handle is still hidden.
TEST_F(StuckWindow, OneShotAnswersWithinTheBound) {
  const DWORD started = GetTickCount();
  const AgentAnswer answer = runAgent(R"({"action":"hide-window","hwnds":")" + handle("stuckOne") + "," +
                                      handle("Alpha") + R"("})");
  const DWORD took = GetTickCount() - started;
  EXPECT_EQ(answer.document, R"({"success":false,"code":"HIDE_FAILED","failed":[")" + handle("stuckOne") + R"("]})");
  EXPECT_EQ(answer.exitCode, 1u);
  EXPECT_FALSE(IsWindowVisible(fixture.window("Alpha"))) << "the handle after the stuck one is acted on";
  EXPECT_TRUE(IsWindowVisible(fixture.window("stuckOne")));
  EXPECT_GE(took, 900u) << "the thread was given its second";
  EXPECT_LT(took, 10000u);

  // Already in the wanted state: nothing to wait for.
  const AgentAnswer shown = runAgent(R"({"action":"show-window","hwnd":")" + handle("stuckOne") + R"("})");
  EXPECT_EQ(shown.document, kSuccess);
}

// In server mode a stuck window must not block the requests after it. The quit is dropped only
// once request-1 has been taken, so the two run in order.
TEST_F(StuckWindow, ServerGoesOnToTheQuitBehindIt) {
  ServedFolder served;
  ASSERT_NE(served.agent.pid, 0u);
  ASSERT_TRUE(served.exists(L"ready"));
  ASSERT_TRUE(served.drop(L"request-1.json",
                          R"({"action":"hide-window","hwnd":")" + handle("stuckOne") + R"("})"));
  // Taken (a request is deleted before it is acted on), so the quit comes after.
  for (int i = 0; i < 500 && served.exists(L"request-1.json"); ++i) Sleep(10);
  ASSERT_TRUE(served.drop(L"request-2.json", R"({"action":"quit"})"));
  EXPECT_EQ(served.document(L"result-1.json", 10000),
            R"({"success":false,"code":"HIDE_FAILED","failed":[")" + handle("stuckOne") + R"("]})");
  // The quit is answered with success, the agent exits with code 0 and removes its "ready" file.
  EXPECT_EQ(served.document(L"result-2.json", 10000), kSuccess);
  EXPECT_EQ(served.agent.waitForExit(10000), 0u);
  EXPECT_FALSE(served.exists(L"ready"));
}

// Items are cut from the request by key search, so they can end in a lone
// backslash or hold control bytes; the answer must parse all the same, and
// escapes the request already wrote come back as they were.
TEST(FailedItems, AnswerParsesWhateverTheRequestHeld) {
  const struct {
    std::string request;
    std::string failed;
  } cases[] = {
      {R"({"action":"hide-window","hwnds":"0,a\"b"})", R"(["0","a\\"])"},
      {"{\"action\":\"show-window\",\"hwnds\":\"x\x01\ny\\u0041\\q,0\\\\4\"}",
       R"(["x\u0001\ny\u0041\\q","0\\4"])"},
  };
  for (const auto& c : cases) {
    const AgentAnswer answer = runAgent(c.request);
    // The answer's code follows the action, so the expected document is built from whichever
    // action the request names.
    const std::string code = c.request.find("hide") != std::string::npos ? "HIDE_FAILED" : "SHOW_FAILED";
    EXPECT_EQ(answer.document, R"({"success":false,"code":")" + code + R"(","failed":)" + c.failed + "}")
        << c.request;
    EXPECT_EQ(answer.exitCode, 1u) << c.request;
  }
}

}  // namespace
