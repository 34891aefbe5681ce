// The server loop over real POSIX files with a stand-in clock and sleep:
// idle limit, tick wrap, idle restart, back-to-back serving, quit, and
// request files that cannot be deleted.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "dispatch.h"
#include "result.h"
#include "server.h"
#include "server_test_support.h"

namespace {

// Runs runServer end to end in a TempFolder whose clock, sleep, delete, open and dispatch are
// replaced by StandInServer, so each test can trace exactly how many pauses and milliseconds the
// loop spends. Time moves only when the loop sleeps or an action runs. atSleep changes the folder
// at a chosen pause, while undeletable and unopenable make chosen request files refuse. served,
// openedAtSleep and filesWhenReadyDeleted record what the loop did. Real dispatch still writes the
// results, and kUnknownAction is the text expected for any action the dispatcher does not know.
const std::string kUnknownAction = errorResult("UNKNOWN_ACTION", "Ação desconhecida");

// Past this many pauses the stand-in sleep drops a quit request, and past
// this many actions every file becomes deletable, so that a loop that would
// never end still does (and its test fails on the counts).
constexpr int kRunawaySleeps = 20000;
constexpr size_t kRunawayActions = 1000;

// One record per dispatch, taken before the action runs.
struct Served {
  std::string request;
  std::string resultName;
  // The clock when the request was handed over, before actionTakes is added.
  uint32_t tick;
  int sleepsBefore;
  // The folder listing at dispatch, used to check that the request file was already deleted.
  std::vector<std::string> filesAtDispatch;
};

// Runs the server loop in a private folder with a clock that moves only
// when the loop sleeps (by `step`) or an action runs (by `actionTakes`).
struct StandInServer {
  TempFolder folder;
  ServerOps ops = systemServerOps();
  // A uint32_t, so it wraps the way the tick count does.
  uint32_t now = 0;
  uint32_t step = kServerPollMs;
  uint32_t actionTakes = 0;
  int sleeps = 0;
  std::map<int, std::function<void()>> atSleep;  // by pause number, from 1
  std::set<std::string> undeletable;
  std::set<std::string> unopenable;
  std::map<std::string, std::vector<int>> openedAtSleep;  // each open attempt, by pause count
  std::vector<Served> served;
  std::function<void()> onRunaway;  // also lets a kept file go
  std::vector<std::string> filesWhenReadyDeleted;

  StandInServer() {
    ops.tickCount = [this] { return now; };
    ops.sleep = [this](uint32_t milliseconds) {
      // Every pause must ask for exactly the poll interval.
      EXPECT_EQ(milliseconds, kServerPollMs);
      now += step;
      ++sleeps;
      // The hook runs after the clock and the count have moved, so a hook keyed 3000 sees sleeps
      // == 3000, and its change is visible to the next search.
      if (atSleep.count(sleeps) != 0) atSleep[sleeps]();
      if (sleeps == kRunawaySleeps) folder.write("request-runaway.json", R"({"action":"quit"})");
    };
    ops.deleteFile = [this](const std::u16string& path) {
      // Keys the sets by bare file name. With no '/' in the path, npos + 1 wraps to 0 and the
      // whole path is used.
      const std::string name = toUtf8(path.substr(path.rfind(u'/') + 1));
      if (undeletable.count(name) != 0) return false;
      // The listing is taken before the real delete, so it shows what else was on disk as ready
      // goes.
      if (name == "ready") filesWhenReadyDeleted = folder.names();
      return systemServerOps().deleteFile(path);
    };
    ops.openForReading = [this](const std::u16string& path) {
      const std::string name = toUtf8(path.substr(path.rfind(u'/') + 1));
      // Every attempt is logged, including refused ones, with the pause count at that moment.
      openedAtSleep[name].push_back(sleeps);
      if (unopenable.count(name) != 0) return FilePtr(nullptr, std::fclose);
      return systemServerOps().openForReading(path);
    };
    ops.dispatch = [this](const std::string& request, const std::u16string& resultPath) {
      // Recorded before dispatching, so tick is the time the request was taken, not the time after
      // its action.
      served.push_back({request, toUtf8(resultPath.substr(resultPath.rfind(u'/') + 1)), now, sleeps,
                        folder.names()});
      dispatchRequest(request, resultPath);
      now += actionTakes;
      // Fires exactly once, when the count reaches the limit.
      if (served.size() == kRunawayActions) {
        undeletable.clear();
        if (onRunaway) onRunaway();
      }
    };
  }

  // The platform's listing order in name order, so that tests can say
  // which of several waiting files comes first.
  void listInNameOrder() {
    // Collects every entry by rejecting each one inside the system search, sorts them by name,
    // then applies the caller's filter in that order and returns the first entry it accepts.
    ops.findFile = [this](const std::u16string& pattern, const EntryFilter& accept) {
      std::vector<DirectoryEntry> entries;
      systemServerOps().findFile(pattern, [&](const DirectoryEntry& entry) {
        entries.push_back(entry);
        return false;
      });
      std::sort(entries.begin(), entries.end(),
                [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
      for (const DirectoryEntry& entry : entries)
        if (accept(entry)) return std::optional<DirectoryEntry>(entry);
      return std::optional<DirectoryEntry>();
    };
  }

  void run(uint32_t start) {
    now = start;
    runServer(ops, folder.wide());
  }
  // Unsigned subtraction gives the true elapsed time across a wrap. From 0xFFFFFFFF - 50, a clock
  // that has moved 600100 wraps past zero, yet now - start is still 600100.
  uint32_t elapsedSince(uint32_t start) const { return now - start; }
  int timesServed(const std::string& resultName) const {
    return static_cast<int>(std::count_if(served.begin(), served.end(),
                                          [&](const Served& s) { return s.resultName == resultName; }));
  }
};

// Sets both the access and the write time to fixed seconds, so a later rewrite is certain to carry
// a different write time than the kept entry.
void setWriteTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The loop ends only when the idle time exceeds kServerIdleLimitMs. With a step of 100, 6000
// pauses reach exactly 600000 and the loop goes on; pause 6001 makes 600100 and it ends. With a
// step of 600000, two pauses are needed, and with a step of 600001, one pause is enough.
TEST(ServerLoop, EndsOnlyWhenIdleStrictlyLongerThanTheLimit) {
  const struct {
    uint32_t start;
    uint32_t step;
    int sleeps;
  } cases[] = {
      {0, 100, 6001},             // at exactly 600000 it goes on
      {0xFFFFFFFFu - 50, 100, 6001},  // the tick counter wraps
      {0xFFFF0000u, 100, 6001},
      {0, 600000, 2},
      {0, 600001, 1},
      {0xFFFFFFF0u, 600000, 2},
      {0xFFFFFFF0u, 600001, 1},
  };
  for (const auto& c : cases) {
    StandInServer server;
    server.step = c.step;
    server.run(c.start);
    EXPECT_EQ(server.sleeps, c.sleeps) << c.start << " step " << c.step;
    EXPECT_GT(server.elapsedSince(c.start), kServerIdleLimitMs);
    // At the end the ready marker is removed while pid is left in place.
    EXPECT_FALSE(server.folder.has("ready"));
    EXPECT_EQ(server.folder.read("pid"), std::to_string(getpid()));
    EXPECT_TRUE(server.served.empty());
  }
}

// A missing folder still idles the full 6001 pauses, and nothing is created, neither the subfolder
// nor markers.
TEST(ServerLoop, MissingFolderEndsAtTheIdleLimitWithoutMarkers) {
  StandInServer server;
  const std::u16string missing = server.folder.wide() + u"/missing";
  server.now = 5;
  runServer(server.ops, missing);
  EXPECT_EQ(server.sleeps, 6001);
  EXPECT_TRUE(server.folder.names().empty());
}

// The request appears at pause 3000, so it is found at 1000 + 3000 × 100. Idle time counts from
// that moment, not from the end of the action. With actionTakes 599999, one pause brings the idle
// time to 600099 and the loop ends. With 700000 the limit is already passed, so the next empty
// search ends the loop without a pause.
TEST(ServerLoop, IdleClockRestartsWhenTheRequestIsFound) {
  const struct {
    uint32_t actionTakes;
    uint32_t endAfterFound;
  } cases[] = {
      {0, 600100},
      {200000, 600100},
      {599999, 600099},
      {600000, 600100},
      {700000, 700000},  // an action longer than the limit: ends at the next empty search
  };
  for (const auto& c : cases) {
    StandInServer server;
    server.actionTakes = c.actionTakes;
    server.atSleep[3000] = [&] { server.folder.write("request-1.json", R"({"action":"x"})"); };
    server.run(1000);
    ASSERT_EQ(server.served.size(), 1u);
    const uint32_t foundAt = server.served[0].tick;
    EXPECT_EQ(foundAt, 1000u + 300000u);
    EXPECT_EQ(server.now - foundAt, c.endAfterFound) << "action takes " << c.actionTakes;
    EXPECT_FALSE(server.folder.has("ready"));
  }
}

// Three requests are already waiting, so all are served before the first pause. A quit written at
// pause 1 ends the loop after that single pause.
TEST(ServerLoop, ServesWaitingRequestsBackToBack) {
  StandInServer server;
  server.folder.write("request-1.json", "");
  server.folder.write("request-2.json", "\xef\xbb\xbf{\"action\":\"nothing\"}");
  server.folder.write("request-3.json", R"({"action":"hide-window","hwnd":"0"})");
  server.atSleep[1] = [&] { server.folder.write("request-q.json", R"({"action":"quit"})"); };
  server.run(0);

  ASSERT_EQ(server.served.size(), 3u);
  for (const Served& s : server.served) {
    EXPECT_EQ(s.sleepsBefore, 0) << s.resultName;
    // substr(7) drops "result-", so "result-2.json" maps back to "request-2.json".
    const std::string requestName = "request-" + s.resultName.substr(7);
    const auto& files = s.filesAtDispatch;
    EXPECT_EQ(std::count(files.begin(), files.end(), requestName), 0)
        << requestName << " still there when its action ran";
  }
  EXPECT_EQ(server.folder.read("result-1.json"), kUnknownAction);
  EXPECT_EQ(server.folder.read("result-2.json"), kUnknownAction);
  EXPECT_EQ(server.folder.read("result-3.json"), failedListResult("HIDE_FAILED", {"0"}));
  EXPECT_EQ(server.served[0].request + server.served[1].request + server.served[2].request,
            std::string("") + "\xef\xbb\xbf{\"action\":\"nothing\"}" +
                R"({"action":"hide-window","hwnd":"0"})")
      << "requests are handed over unchanged (in listing order)";
  EXPECT_EQ(server.folder.read("result-q.json"), successResult());
  EXPECT_EQ(server.sleeps, 1);
}

// quit is matched on the action's exact value: a BOM, spaces around the colon and extra fields are
// accepted, but a change of case or spaces inside the value are not. Name order puts request-a
// ahead of request-b, so a quit in a stops the loop before b is served.
TEST(ServerLoop, QuitOnlyOnTheExactActionText) {
  const struct {
    std::string request;
    bool quits;
  } cases[] = {
      {R"({"action":"quit"})", true},
      {R"({"action":"quit","hwnd":"1","pid":"2"})", true},
      {"\xef\xbb\xbf{\"action\" : \"quit\"}", true},
      {R"({"action":"Quit"})", false},
      {R"({"action":" quit"})", false},
      {R"({"action":"quit "})", false},
      {R"({"action":"QUIT"})", false},
      {R"({"command":"quit"})", false},
  };
  for (const auto& c : cases) {
    StandInServer server;
    server.listInNameOrder();
    server.folder.write("request-a.json", c.request);
    server.folder.write("request-b.json", R"({"action":"later"})");
    server.atSleep[1] = [&] { server.folder.write("request-z.json", R"({"action":"quit"})"); };
    server.run(0);

    EXPECT_FALSE(server.folder.has("ready")) << c.request;
    EXPECT_EQ(server.folder.read("pid"), std::to_string(getpid()));
    // The request file is deleted whether or not it quits.
    EXPECT_FALSE(server.folder.has("request-a.json"));
    if (c.quits) {
      EXPECT_EQ(server.folder.read("result-a.json"), successResult()) << c.request;
      const auto& files = server.filesWhenReadyDeleted;
      EXPECT_EQ(std::count(files.begin(), files.end(), "result-a.json"), 1)
          << "answered before the ready file goes";
      EXPECT_TRUE(server.served.empty());
      EXPECT_EQ(server.folder.read("request-b.json"), R"({"action":"later"})")
          << "a waiting request stays unserved";
      EXPECT_FALSE(server.folder.has("result-b.json"));
    } else {
      EXPECT_EQ(server.folder.read("result-a.json"), kUnknownAction) << c.request;
      EXPECT_EQ(server.timesServed("result-a.json"), 1);
      EXPECT_EQ(server.timesServed("result-b.json"), 1);
      EXPECT_EQ(server.folder.read("result-z.json"), successResult());
    }
  }
}

// An undeletable request is served once, then passed over while its write time stays at 1000000. A
// rewrite at pause 10, when the clock reads 1000, serves it again and restarts the idle time, so
// the loop ends at 1000 + 600100 instead of 600100.
TEST(ServerLoop, UndeletableRequestIsServedOnceUntilRewritten) {
  const struct {
    bool nameOrder;     // the kept file listed first, or in directory order
    int rewriteAtSleep;  // 0: never
    int stuckServed;
    uint32_t end;
  } cases[] = {
      {true, 0, 1, 600100},
      {false, 0, 1, 600100},
      {true, 10, 2, 1000 + 600100},
      {false, 10, 2, 1000 + 600100},
  };
  for (const auto& c : cases) {
    StandInServer server;
    if (c.nameOrder) server.listInNameOrder();
    server.undeletable = {"request-a.json"};
    server.folder.write("request-a.json", R"({"action":"first"})");
    setWriteTime(server.folder.at("request-a.json"), 1000000);
    server.folder.write("request-b.json", R"({"action":"other"})");
    if (c.rewriteAtSleep != 0) {
      server.atSleep[c.rewriteAtSleep] = [&] {
        server.folder.write("request-a.json", R"({"action":"second"})");
        setWriteTime(server.folder.at("request-a.json"), 2000000);
      };
    }
    server.run(0);

    EXPECT_EQ(server.timesServed("result-a.json"), c.stuckServed) << c.rewriteAtSleep;
    EXPECT_EQ(server.timesServed("result-b.json"), 1);
    EXPECT_EQ(server.now, c.end) << "the kept file does not hold the idle clock";
    // The file stays because its delete is refused every time.
    EXPECT_TRUE(server.folder.has("request-a.json"));
    EXPECT_FALSE(server.folder.has("request-b.json"));
    if (c.rewriteAtSleep != 0) {
      EXPECT_EQ(server.served.back().request, R"({"action":"second"})");
    }
  }
}

// A file that cannot be opened (held without sharing) was never read: it
// is not answered, not deleted, does not hold the idle clock, and is tried
// once per pause (and once more at the idle limit) until it opens; then it
// is served like any other.
TEST(ServerLoop, RequestThatCannotBeOpenedWaitsUntilItOpens) {
  const struct {
    bool nameOrder;
    int opensAtSleep;  // 0: never
  } cases[] = {{true, 0}, {false, 0}, {true, 40}, {false, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opensAtSleep);
    StandInServer server;
    if (c.nameOrder) server.listInNameOrder();
    server.unopenable = {"request-a.json"};
    server.folder.write("request-a.json", R"({"action":"held"})");
    server.folder.write("request-b.json", R"({"action":"other"})");
    if (c.opensAtSleep != 0) server.atSleep[c.opensAtSleep] = [&] { server.unopenable.clear(); };
    server.run(0);

    EXPECT_EQ(server.timesServed("result-b.json"), 1);
    EXPECT_EQ(server.served.front().sleepsBefore, 0) << "the other request is not held up";
    // Apart from a final extra look when the file never opens, the attempt at index i happens at
    // pause count i, which means one attempt per pause starting before the first pause.
    const std::vector<int>& attempts = server.openedAtSleep["request-a.json"];
    ASSERT_FALSE(attempts.empty());
    for (size_t i = 0; i < attempts.size(); ++i) {
      // At the idle limit it gets one more look before the end.
      const bool lastLook = c.opensAtSleep == 0 && i + 1 == attempts.size();
      EXPECT_EQ(attempts[i], static_cast<int>(lastLook ? i - 1 : i)) << "one attempt per pause";
    }
    if (c.opensAtSleep == 0) {
      EXPECT_EQ(server.timesServed("result-a.json"), 0);
      EXPECT_FALSE(server.folder.has("result-a.json"));
      EXPECT_EQ(server.folder.read("request-a.json"), R"({"action":"held"})");
      // Nothing was served after time 0, so the loop ends after 6001 pauses of 100.
      EXPECT_EQ(server.now, 600100u) << "the held file does not hold the idle clock";
    } else {
      ASSERT_EQ(server.timesServed("result-a.json"), 1);
      EXPECT_EQ(server.served.back().request, R"({"action":"held"})");
      EXPECT_EQ(server.served.back().sleepsBefore, c.opensAtSleep);
      EXPECT_FALSE(server.folder.has("request-a.json"));
      EXPECT_EQ(server.folder.read("result-a.json"), kUnknownAction);
      // With opensAtSleep 40, the request is served at time 4000 and the loop idles 600100 more
      // from there.
      EXPECT_EQ(server.now, c.opensAtSleep * 100u + 600100u) << "idle counts from when it was served";
    }
  }
}

// A folder under a request name cannot be opened as a file: never served.
TEST(ServerLoop, FolderUnderARequestNameIsNeverServed) {
  StandInServer server;
  // A folder with the request's name: opening it as a file fails, so the loop never dispatches it.
  mkdir(server.folder.at("request-d.json").c_str(), 0700);
  // onRunaway runs only after kRunawayActions dispatches, and it removes the folder so that a loop
  // stuck serving can still finish.
  server.onRunaway = [&] { rmdir(server.folder.at("request-d.json").c_str()); };
  server.run(0);
  EXPECT_TRUE(server.served.empty());
  EXPECT_FALSE(server.folder.has("result-d.json"));
  EXPECT_EQ(server.now, 600100u);
  // Removes the folder here because onRunaway runs only if the loop reached kRunawayActions
  // dispatches.
  rmdir(server.folder.at("request-d.json").c_str());
}

}  // namespace
