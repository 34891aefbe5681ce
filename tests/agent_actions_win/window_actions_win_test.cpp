#include <gtest/gtest.h>

#include "agent_run_win.h"
#include "expected_documents.h"

namespace {

using namespace expected;

class RealWindows : public testing::Test {
 protected:
  void SetUp() override {
    fixture = startWindowsFixture(L"Alpha Beta Gamma");
    ASSERT_NE(fixture.program.pid, 0u) << "fixture did not start";
    for (const char* name : {"pid", "Alpha", "Beta", "Gamma", "hiddenParent", "child", "destroyed"}) {
      ASSERT_EQ(fixture.handles.count(name), 1u) << "fixture did not report " << name;
    }
    ASSERT_EQ(fixture.handles["pid"], std::to_string(fixture.program.pid));
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ASSERT_TRUE(IsWindowVisible(fixture.window(name))) << name;
    ASSERT_FALSE(IsWindow(fixture.window("destroyed")));
  }

  std::string handle(const char* name) { return fixture.handles[name]; }

  FixtureWindows fixture;
};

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
  const AgentAnswer shown = runAgent(R"({"action":"show-window","hwnd":")" + handle("Alpha") + R"(","hwnds":")" +
                                     handle("Beta") + R"("})");
  EXPECT_EQ(shown.document, kSuccess);
  EXPECT_EQ(shown.exitCode, 0u);
  EXPECT_TRUE(IsWindowVisible(fixture.window("Alpha")));
  EXPECT_TRUE(IsWindowVisible(fixture.window("Beta")));
  EXPECT_EQ(GetForegroundWindow(), foreground);
}

TEST_F(RealWindows, HidingAnAlreadyHiddenWindowSucceeds) {
  const std::string request = R"({"action":"hide-window","hwnds":")" + handle("Gamma") + "," + handle("Gamma") +
                              "," + handle("hiddenParent") + R"("})";
  const AgentAnswer answer = runAgent(request);
  EXPECT_EQ(answer.document, kSuccess);
  EXPECT_EQ(answer.exitCode, 0u);
  EXPECT_FALSE(IsWindowVisible(fixture.window("Gamma")));
}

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

TEST_F(RealWindows, ChildOfAHiddenParentCannotBeShown) {
  const AgentAnswer answer = runAgent(R"({"action":"show-window","hwnds":")" + handle("child") + R"("})");
  EXPECT_EQ(answer.document, R"({"success":false,"code":"SHOW_FAILED","failed":[")" + handle("child") + R"("]})");
  EXPECT_EQ(answer.exitCode, 1u);
  EXPECT_FALSE(IsWindowVisible(fixture.window("child")));
  EXPECT_TRUE(GetWindowLongPtrW(fixture.window("child"), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(RealWindows, RequestWithoutHandlesTouchesNothing) {
  const AgentAnswer answer = runAgent(R"({"action":"hide-window","hwnds":",,"})");
  EXPECT_EQ(answer.document, kNoHandle);
  EXPECT_EQ(answer.exitCode, 1u);
  for (const char* name : {"Alpha", "Beta", "Gamma"}) EXPECT_TRUE(IsWindowVisible(fixture.window(name))) << name;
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
    const std::string code = c.request.find("hide") != std::string::npos ? "HIDE_FAILED" : "SHOW_FAILED";
    EXPECT_EQ(answer.document, R"({"success":false,"code":")" + code + R"(","failed":)" + c.failed + "}")
        << c.request;
    EXPECT_EQ(answer.exitCode, 1u) << c.request;
  }
}

}  // namespace
