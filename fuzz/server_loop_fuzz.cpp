// The drop-box server loop over a simulated folder and clock. The fuzz
// input is a script of host actions, played whenever the server pauses or
// carries out a request: requests written and renamed into place, renames,
// files held locked, made undeletable or unopenable, deletions, writers that
// die and leave a staging file, and clock jumps (the clock starts anywhere,
// so it wraps too). Checked against a model of the folder:
// - every request file the server can read is answered exactly once, with
//   the bytes it held and under the id its name gives; nothing the server
//   deletes goes unanswered, and nothing readable is left unanswered when
//   the server ends at its idle limit;
// - no busy loop: between two pauses the server searches at most twice more
//   than it serves requests and meets unopenable files (each at most twice),
//   and every pause is the 100 ms poll;
// - the idle end comes only after more than 600000 ms without a request,
//   and never later than the first empty search after that.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "request.h"
#include "result.h"
#include "server.h"

namespace {

constexpr uint64_t kIdleLimit = 600000;
constexpr uint64_t kRunawaySleeps = 2000000;
const std::u16string kFolder = u"/simulated-drop-box";
constexpr char16_t kSeparator = u'/';

const char16_t* const kRequestNames[] = {
    u"request-1.json",   u"request-2.json",   u"request-7.json",         u"request-a.b.json",
    u"request-.json",    u"REQUEST-K.json",   u"Request-9.JSON",         u"request-x-y.json",
    u"request-10.json",  u"request-\u00e9\u65e5.json",
};
// Files that do not match "request-*.json": a writer's staging file, a
// partial copy, an answer, and near misses.
const char16_t* const kOtherNames[] = {
    u"staging-1", u"request-3.json.part", u"result-1.json", u"request-4.jsonx", u"xrequest-5.json",
};

const char* const kContents[] = {
    "{\"action\":\"hide-window\",\"hwnd\":\"1\"}",
    "",
    "\xEF\xBB\xBF{\"action\":\"show-window\",\"hwnds\":\"2,3\"}",
    "{\"action\":\"kill-process\",\"pid\":\"0\"}",
    "{\"action\":\"QUIT\"}",
    "{\"action\":\" quit\"}",
    "{\"action\":\"quit\"}",
};
constexpr size_t kQuitContent = 6;

// Bytes read from the front of the input; zeros once it runs out.
struct Script {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() { return static_cast<uint32_t>(byte()) << 8 | byte(); }
};

struct SimFile {
  std::string content;
  uint64_t writeTime = 0;
  bool unopenable = false;
  bool undeletable = false;
  int instance = -1;  // the request it holds; -1 for other files
};

// One request as the host wrote it: a file under a request name, from
// the moment it appears until it is gone.
struct Instance {
  std::u16string name;
  std::string content;
  bool present = true;
  bool read = false;
  int answers = 0;
};

bool matchesRequestPattern(const std::u16string& name) {
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c; };
  const std::u16string head = u"request-", tail = u".json";
  if (name.size() < head.size() + tail.size()) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    if (lower(name[i]) != head[i]) return false;
  }
  for (size_t i = 0; i < tail.size(); ++i) {
    if (lower(name[name.size() - tail.size() + i]) != tail[i]) return false;
  }
  return true;
}

std::u16string expectedId(const std::u16string& name) {
  std::u16string stem = name.substr(0, name.find(u'.'));
  return stem.rfind(u"request-", 0) == 0 ? stem.substr(8) : stem;
}

std::u16string nameOf(const std::u16string& path) {
  CHECK(path.rfind(kFolder + kSeparator, 0) == 0, shownBytes(path));
  return path.substr(kFolder.size() + 1);
}

struct Totals {
  uint64_t served = 0;
  uint64_t faults = 0;  // failed opens and deletes the server met
  ~Totals() {
    std::fprintf(stderr, "server loop: %llu requests served, %llu file faults survived\n",
                 static_cast<unsigned long long>(served), static_cast<unsigned long long>(faults));
  }
};
Totals totals;

struct Simulation {
  Script script{nullptr, 0};
  bool reverseListing = false;
  bool quitsAllowed = false;
  uint32_t tickBase = 0;
  uint64_t now = 0;  // true elapsed milliseconds
  uint64_t nextWriteTime = 1;
  std::map<std::u16string, SimFile> files;
  std::vector<Instance> instances;
  std::map<std::u16string, std::string> markers;  // "ready", "pid" as closed
  std::deque<std::string> openedContents;         // kept alive for fmemopen
  std::deque<std::pair<Simulation*, std::u16string>> writers;

  int lastRead = -1;
  uint64_t lastRequestAt = 0;
  bool quitServed = false;
  bool ended = false;
  uint64_t sleeps = 0;
  uint64_t searchesSincePause = 0, answersSincePause = 0;
  // Unopenable files met, by name and write time (a file written anew
  // under the same name is another file to look at), and how often.
  std::map<std::pair<std::u16string, uint64_t>, int> unopenableSincePause;

  // Each unopenable file may be met twice between pauses: once in the
  // pass, once more in the look at the idle limit.
  uint64_t unopenableLooks() const {
    uint64_t looks = 0;
    for (const auto& [file, times] : unopenableSincePause) looks += times < 2 ? times : 2;
    return looks;
  }

  // --- the host's side ---

  std::u16string pick(const char16_t* const* names, size_t count) {
    return names[script.byte() % count];
  }

  std::string pickContent() {
    const size_t choice = script.byte() % (std::size(kContents) + 1);
    if (choice == std::size(kContents)) {
      std::string bytes;
      for (size_t n = script.byte() % 32; n > 0; --n) bytes += static_cast<char>(script.byte());
      return bytes;
    }
    return kContents[choice == kQuitContent && !quitsAllowed ? 0 : choice];
  }

  // The file at a position of the listing, or files.end().
  std::map<std::u16string, SimFile>::iterator fileAt(uint8_t position) {
    if (files.empty()) return files.end();
    auto it = files.begin();
    std::advance(it, position % files.size());
    return it;
  }

  void removeByHost(std::map<std::u16string, SimFile>::iterator it) {
    if (it->second.instance >= 0) instances[it->second.instance].present = false;
    files.erase(it);
  }

  // A complete request appears under `name` at once, as a rename of a
  // staging file does; a file already there is replaced.
  void placeRequest(const std::u16string& name, const std::string& content) {
    auto old = files.find(name);
    if (old != files.end()) removeByHost(old);
    instances.push_back({name, content});
    files[name] = {content, nextWriteTime++, false, false, static_cast<int>(instances.size() - 1)};
  }

  void hostActs() {
    if (script.done()) return;
    switch (script.byte() % 12) {
      case 0:
        break;
      case 1: {
        const std::u16string name = pick(kRequestNames, std::size(kRequestNames));
        placeRequest(name, pickContent());
        break;
      }
      case 2: {
        // A waiting request renamed before the server took it.
        auto from = fileAt(script.byte());
        const std::u16string to = pick(kRequestNames, std::size(kRequestNames));
        if (from == files.end() || from->first == to || from->second.instance < 0) break;
        Instance& moved = instances[from->second.instance];
        if (moved.read) break;
        SimFile file = from->second;
        files.erase(from);
        auto old = files.find(to);
        if (old != files.end()) removeByHost(old);
        moved.name = to;
        files[to] = file;
        break;
      }
      case 3: {
        auto it = fileAt(script.byte());
        if (it != files.end()) it->second.undeletable = !it->second.undeletable;
        break;
      }
      case 4: {
        auto it = fileAt(script.byte());
        if (it != files.end()) it->second.unopenable = !it->second.unopenable;
        break;
      }
      case 5: {
        // Held open without any sharing, or let go.
        auto it = fileAt(script.byte());
        if (it == files.end()) break;
        const bool lock = !(it->second.unopenable && it->second.undeletable);
        it->second.unopenable = it->second.undeletable = lock;
        break;
      }
      case 6: {
        auto it = fileAt(script.byte());
        if (it != files.end() && !it->second.undeletable) removeByHost(it);
        break;
      }
      case 7:
        now += static_cast<uint64_t>(script.word()) * 16;
        break;
      case 8: {
        // A writer that died, or a file that is not a request.
        const std::u16string name = pick(kOtherNames, std::size(kOtherNames));
        if (files.count(name) == 0) files[name] = {pickContent(), nextWriteTime++};
        break;
      }
      case 9: {
        // A new request written under the name of one already there.
        auto it = fileAt(script.byte());
        if (it == files.end() || !matchesRequestPattern(it->first)) break;
        const SimFile kept = it->second;
        const std::u16string name = it->first;
        placeRequest(name, pickContent());
        files[name].unopenable = kept.unopenable;
        files[name].undeletable = kept.undeletable;
        break;
      }
      case 10:
        for (int n = 1 + script.byte() % 4; n > 0; --n) {
          placeRequest(pick(kRequestNames, std::size(kRequestNames)), pickContent());
        }
        break;
      case 11:
        // Quiet polls: the host does nothing for a while.
        pendingQuietPolls = static_cast<uint64_t>(script.byte()) * 2;
        break;
    }
  }
  uint64_t pendingQuietPolls = 0;

  // --- the server's side ---

  std::optional<DirectoryEntry> findFile(const std::u16string& pattern, const EntryFilter& accept) {
    CHECK(!ended, "search after the end");
    CHECK(pattern == kFolder + kSeparator + u"request-*.json", shownBytes(pattern));
    ++searchesSincePause;
    const auto visit = [&](const std::pair<const std::u16string, SimFile>& item)
        -> std::optional<DirectoryEntry> {
      if (!matchesRequestPattern(item.first)) return std::nullopt;
      DirectoryEntry entry{item.first, item.second.writeTime};
      if (accept(entry)) return entry;
      return std::nullopt;
    };
    if (reverseListing) {
      for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (auto entry = visit(*it)) return entry;
      }
    } else {
      for (const auto& item : files) {
        if (auto entry = visit(item)) return entry;
      }
    }
    return std::nullopt;
  }

  bool deleteFile(const std::u16string& path) {
    const std::u16string name = nameOf(path);
    if (name == u"ready") {
      CHECK(!ended, "ready deleted twice");
      CHECK(markers.count(u"ready") != 0, "ready deleted before it was written");
      markers.erase(u"ready");
      ended = true;
      return true;
    }
    auto it = files.find(name);
    if (it == files.end()) return false;
    if (it->second.undeletable) {
      ++totals.faults;
      return false;
    }
    if (it->second.instance >= 0) {
      Instance& gone = instances[it->second.instance];
      CHECK(gone.read, "deleted without being read: " + shownBytes(name));
      gone.present = false;
    }
    files.erase(it);
    return true;
  }

  FilePtr openForReading(const std::u16string& path) {
    const std::u16string name = nameOf(path);
    auto it = files.find(name);
    if (it == files.end()) return FilePtr(nullptr, std::fclose);
    if (it->second.unopenable) {
      ++totals.faults;
      ++unopenableSincePause[{name, it->second.writeTime}];
      return FilePtr(nullptr, std::fclose);
    }
    CHECK(it->second.instance >= 0, "read a file that is not a request: " + shownBytes(name));
    lastRead = it->second.instance;
    instances[lastRead].read = true;
    lastRequestAt = now;
    openedContents.push_back(it->second.content);
    std::string& bytes = openedContents.back();
    return FilePtr(fmemopen(bytes.data(), bytes.size(), "rb"), std::fclose);
  }

  FilePtr openForWriting(const std::u16string& path) {
    const std::u16string name = nameOf(path);
    CHECK(name == u"ready" || name == u"pid", "wrote " + shownBytes(name));
    writers.emplace_back(this, name);
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* buffer, size_t size) -> ssize_t {
      auto* writer = static_cast<std::pair<Simulation*, std::u16string>*>(cookie);
      writer->first->pendingWrites[writer->second].append(buffer, size);
      return static_cast<ssize_t>(size);
    };
    io.close = [](void* cookie) -> int {
      auto* writer = static_cast<std::pair<Simulation*, std::u16string>*>(cookie);
      Simulation& sim = *writer->first;
      // "ready" must not hold its 1 before "pid" is complete.
      if (writer->second == u"ready") {
        CHECK(sim.markers.count(u"pid") != 0, "ready closed before pid");
      }
      sim.markers[writer->second] = sim.pendingWrites[writer->second];
      return 0;
    };
    return FilePtr(fopencookie(&writers.back(), "wb", io), std::fclose);
  }
  std::map<std::u16string, std::string> pendingWrites;

  void checkAnswer(const std::string& request, const std::u16string& resultPath) {
    CHECK(lastRead >= 0, "answered a request that was never read: " + shownBytes(request));
    Instance& answered = instances[lastRead];
    CHECK(request == answered.content,
          "read " + shownBytes(request) + " from a file holding " + shownBytes(answered.content));
    CHECK(nameOf(resultPath) == u"result-" + expectedId(answered.name) + u".json",
          shownBytes(answered.name) + " answered in " + shownBytes(resultPath));
    ++answered.answers;
    CHECK(answered.answers == 1, "answered twice: " + shownBytes(answered.name));
    // The request file is gone before the action runs, unless it could not
    // be deleted.
    auto still = files.find(answered.name);
    CHECK(!answered.present || (still != files.end() && still->second.undeletable),
          "request file still there: " + shownBytes(answered.name));
    lastRead = -1;
    ++answersSincePause;
    ++totals.served;
  }

  void dispatch(const std::string& request, const std::u16string& resultPath) {
    CHECK(readStringField(request, "action") != "quit", "quit dispatched");
    checkAnswer(request, resultPath);
    const uint8_t takes = script.byte();
    now += takes < 200 ? takes : static_cast<uint64_t>(takes - 200) * 20000;
    hostActs();
  }

  void writeResult(const std::u16string& path, const std::string& document) {
    CHECK(document == successResult(), "quit answered " + shownBytes(document));
    CHECK(lastRead >= 0 && readStringField(instances[lastRead].content, "action") == "quit",
          "a result written for something other than quit");
    checkAnswer(instances[lastRead].content, path);
    quitServed = true;
  }

  void sleep(uint32_t milliseconds) {
    CHECK(milliseconds == 100, "paused " + std::to_string(milliseconds) + " ms");
    // One empty search before the pause, and at the idle limit one more
    // look at files passed over.
    CHECK(searchesSincePause <= 2 + answersSincePause + unopenableLooks(),
          std::to_string(searchesSincePause) + " searches for " + std::to_string(answersSincePause) +
              " answers between two pauses");
    // It pauses only after a search that found nothing while within the limit.
    CHECK(now - lastRequestAt <= kIdleLimit,
          "still polling " + std::to_string(now - lastRequestAt) + " ms after the last request");
    searchesSincePause = answersSincePause = 0;
    unopenableSincePause.clear();
    ++sleeps;
    CHECK(sleeps < kRunawaySleeps, "the server never ends");
    now += milliseconds;
    if (pendingQuietPolls > 0) {
      --pendingQuietPolls;
    } else if (script.done()) {
      // Nothing left to play: let the time pass quickly to the idle end.
      now += 150000;
    } else {
      hostActs();
    }
  }

  uint32_t tick() const { return static_cast<uint32_t>(tickBase + now); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Simulation sim;
  sim.script = Script{data, size};
  const uint8_t flags = sim.script.byte();
  sim.reverseListing = (flags & 1) != 0;
  sim.quitsAllowed = (flags & 2) != 0;
  for (int i = 0; i < 4; ++i) sim.tickBase = sim.tickBase << 8 | sim.script.byte();

  // Calls the loop makes that the simulation does not know stay the
  // platform's, aimed at a folder that does not exist.
  ServerOps ops = platformServerOps();
  ops.separator = kSeparator;
  ops.findFile = [&](const std::u16string& pattern, const EntryFilter& accept) {
    return sim.findFile(pattern, accept);
  };
  ops.deleteFile = [&](const std::u16string& path) { return sim.deleteFile(path); };
  ops.openForReading = [&](const std::u16string& path) { return sim.openForReading(path); };
  ops.openForWriting = [&](const std::u16string& path) { return sim.openForWriting(path); };
  ops.tickCount = [&] { return sim.tick(); };
  ops.sleep = [&](uint32_t milliseconds) { sim.sleep(milliseconds); };
  ops.currentProcessId = [] { return 4242u; };
  ops.dispatch = [&](const std::string& request, const std::u16string& resultPath) {
    sim.dispatch(request, resultPath);
  };
  ops.writeResult = [&](const std::u16string& path, const std::string& document) {
    sim.writeResult(path, document);
  };

  // What the folder holds before the server starts.
  for (int n = sim.script.byte() % 8; n > 0; --n) sim.hostActs();
  // The idle clock starts with the server.
  sim.lastRequestAt = sim.now;
  runServer(ops, kFolder);

  CHECK(sim.ended, "returned without deleting ready");
  CHECK(sim.markers.count(u"pid") && sim.markers[u"pid"] == "4242", "pid file");
  for (const Instance& instance : sim.instances) {
    CHECK(instance.answers <= 1, shownBytes(instance.name));
    if (!instance.present) continue;
    const SimFile& file = sim.files.at(instance.name);
    // Requests still waiting stay after a quit; after the idle end, only
    // those that could not be read are left unanswered.
    if (!sim.quitServed && !file.unopenable) {
      CHECK(instance.answers == 1, "lost: " + shownBytes(instance.name));
    }
  }
  if (!sim.quitServed) {
    CHECK(sim.now - sim.lastRequestAt > kIdleLimit,
          "ended " + std::to_string(sim.now - sim.lastRequestAt) + " ms after the last request");
  }
  return 0;
}
