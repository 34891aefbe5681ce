// hide-window and show-window on a real X server, with a window manager
// (X11_WINDOW_MANAGER set) and without one.
#include <gtest/gtest.h>
// After GoogleTest, whose names the Xlib macros would clash with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "agent_run_linux.h"
#include "expected_documents.h"

namespace {

using namespace expected;

// Deleter for the unique_ptr below. unique_ptr never calls a deleter on null, so XCloseDisplay
// only ever sees an opened display.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// An unset or empty X11_WINDOW_MANAGER both count as running without a manager.
bool managed() {
  const char* manager = std::getenv("X11_WINDOW_MANAGER");
  return manager != nullptr && manager[0] != '\0';
}

class RealWindows : public testing::Test {
 protected:
  // Fails at once when no X server can be opened. It then checks that the fixture reported every
  // name the tests use, and that the three titled windows start out viewable.
  void SetUp() override {
    ASSERT_TRUE(display) << "no X server";
    fixture = startWindowsFixture({"Alpha", "Beta", "Gamma"});
    for (const char* name : {"pid", "Alpha", "Beta", "Gamma", "hiddenParent", "child", "destroyed"}) {
      ASSERT_EQ(fixture.ids.count(name), 1u) << "fixture did not report " << name;
    }
    for (const char* name : {"Alpha", "Beta", "Gamma"}) ASSERT_TRUE(viewable(name)) << name;
  }

  // Ids are decimal strings. at() throws for a name the fixture did not report.
  Window window(const std::string& name) { return std::stoul(fixture.ids.at(name)); }
  std::string id(const std::string& name) { return fixture.ids.at(name); }

  // Returns -1 when XGetWindowAttributes fails, for example on a destroyed window. This keeps that
  // case apart from IsUnmapped, IsUnviewable and IsViewable.
  int mapState(const std::string& name) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display.get(), window(name), &attributes) == 0) return -1;
    return attributes.map_state;
  }
  bool viewable(const std::string& name) { return mapState(name) == IsViewable; }

  // Whether the window manager lists the window, once it has caught up.
  bool listedByManager(const std::string& name, bool expected) {
    const Atom clientList = XInternAtom(display.get(), "_NET_CLIENT_LIST", False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Starting at !expected makes the loop run at least once. It ends as soon as an observation
    // matches `expected` or after 3 s, and returns the last observation.
    bool listed = !expected;
    while (listed != expected && std::chrono::steady_clock::now() < deadline) {
      Atom type;
      int format;
      unsigned long count = 0;
      unsigned long after;
      unsigned char* data = nullptr;
      listed = false;
      // Reads up to 4096 entries of _NET_CLIENT_LIST from the root window. Xlib hands back
      // format-32 properties as an array of long, hence the casts that follow.
      if (XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), clientList, 0, 4096, False,
                             XA_WINDOW, &type, &format, &count, &after, &data) == Success && data != nullptr) {
        const Window* windows = reinterpret_cast<const Window*>(reinterpret_cast<const long*>(data));
        for (unsigned long i = 0; i < count; ++i) listed = listed || windows[i] == window(name);
        XFree(data);
      }
      if (listed != expected) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return listed;
  }

  // Members are destroyed in reverse order, so the fixture program is ended before the display is
  // closed.
  std::unique_ptr<Display, DisplayCloser> display{XOpenDisplay(nullptr)};
  FixtureWindows fixture;
};

TEST_F(RealWindows, HidesTwoWindowsThenShowsThemAgain) {
  // "hwnds" takes a comma-separated list of decimal ids.
  const AgentAnswer hidden = runAgent(R"({"action":"hide-window","hwnds":")" + id("Alpha") + "," + id("Beta") + R"("})");
  EXPECT_EQ(hidden.document, kSuccess);
  EXPECT_EQ(hidden.exitCode, 0);
  EXPECT_EQ(mapState("Alpha"), IsUnmapped);
  EXPECT_EQ(mapState("Beta"), IsUnmapped);
  EXPECT_TRUE(viewable("Gamma"));
  if (managed()) {
    // Withdrawn: the manager lets go of it and its task lists drop it.
    EXPECT_FALSE(listedByManager("Alpha", false));
    EXPECT_TRUE(listedByManager("Gamma", true));
  }

  // show-window acts on the single "hwnd" and the "hwnds" list together.
  const AgentAnswer shown =
      runAgent(R"({"action":"show-window","hwnd":")" + id("Alpha") + R"(","hwnds":")" + id("Beta") + R"("})");
  EXPECT_EQ(shown.document, kSuccess);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_TRUE(viewable("Alpha"));
  EXPECT_TRUE(viewable("Beta"));
  if (managed()) {
    EXPECT_TRUE(listedByManager("Alpha", true));
  }
}

TEST_F(RealWindows, HidingAnAlreadyHiddenWindowSucceeds) {
  // Gamma appears twice, and hiddenParent is already unmapped. None of these counts as a failure.
  const AgentAnswer answer = runAgent(R"({"action":"hide-window","hwnds":")" + id("Gamma") + "," + id("Gamma") + "," +
                                      id("hiddenParent") + R"("})");
  EXPECT_EQ(answer.document, kSuccess);
  EXPECT_EQ(answer.exitCode, 0);
  EXPECT_FALSE(viewable("Gamma"));
}

TEST_F(RealWindows, FailedEntriesAreListedAsWrittenInRequestOrder) {
  const std::string dead = id("destroyed");
  // Ids the server never gave out, one past 32 bits, do not end the agent.
  const std::string request = R"({"action":"hide-window","hwnd":")" + dead + R"(","hwnds":")" + id("Gamma") +
                              ",0, " + dead + ", " + id("Alpha") + ",4294967295,4294967297" + R"("})";
  const AgentAnswer answer = runAgent(request);
  // Each failed entry is echoed exactly as written, leading space included, in request order, with
  // "hwnd" ahead of "hwnds".
  EXPECT_EQ(answer.document, R"({"success":false,"code":"HIDE_FAILED","failed":[")" + dead + R"(","0"," )" + dead +
                                 R"(","4294967295","4294967297"]})");
  EXPECT_EQ(answer.exitCode, 1);
  // The good entries were acted on, the space before Alpha notwithstanding.
  EXPECT_FALSE(viewable("Gamma"));
  EXPECT_FALSE(viewable("Alpha"));
  EXPECT_TRUE(viewable("Beta"));
}

TEST_F(RealWindows, ChildOfAnUnmappedParentCannotBeShown) {
  const AgentAnswer answer = runAgent(R"({"action":"show-window","hwnds":")" + id("child") + R"("})");
  EXPECT_EQ(answer.document, R"({"success":false,"code":"SHOW_FAILED","failed":[")" + id("child") + R"("]})");
  EXPECT_EQ(answer.exitCode, 1);
  // Mapped itself, but not viewable.
  EXPECT_EQ(mapState("child"), IsUnviewable);
}

TEST_F(RealWindows, RequestWithoutHandlesTouchesNothing) {
  // A list of nothing but commas yields no handle at all, so the answer is NO_HANDLE rather than a
  // per-window failure.
  const AgentAnswer answer = runAgent(R"({"action":"hide-window","hwnds":",,"})");
  EXPECT_EQ(answer.document, kNoHandle);
  EXPECT_EQ(answer.exitCode, 1);
  for (const char* name : {"Alpha", "Beta", "Gamma"}) EXPECT_TRUE(viewable(name)) << name;
}

TEST_F(RealWindows, WithoutAnXServerEveryWindowFails) {
  const AgentAnswer answer =
      runAgent(R"({"action":"show-window","hwnds":")" + id("Alpha") + R"("})", AgentRun{{{"DISPLAY", ""}}});
  EXPECT_EQ(answer.document, R"({"success":false,"code":"SHOW_FAILED","failed":[")" + id("Alpha") + R"("]})");
  EXPECT_EQ(answer.exitCode, 1);
  EXPECT_TRUE(viewable("Alpha"));
}

}  // namespace
