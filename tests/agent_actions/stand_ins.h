#pragma once
// Stand-ins for the agent's platform calls. Each records every call it
// receives, in order, as one line of text, so that a test can compare the
// whole conversation with the platform, including which handles were
// closed and whether the result document already existed at that moment.
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agent_platform.h"

// A fresh result file path in the test's temporary folder.
struct ResultFile {
  std::string path;

  static ResultFile fresh();
  std::u16string widePath() const;
  bool exists() const;
  std::string read() const;
  void remove() const;
};

struct Outcome {
  int returned = -1;
  std::string document;
};

// Runs one action with the given ops and request; the document it wrote
// is read back and its file removed.
template <typename Ops>
Outcome runAction(int (*action)(const Ops&, const std::string&, const std::u16string&), const Ops& ops,
                  const ResultFile& file, const std::string& request) {
  Outcome outcome;
  outcome.returned = action(ops, request, file.widePath());
  outcome.document = file.read();
  file.remove();
  return outcome;
}

// Windows by handle value. ShowWindowAsync hands the change to the
// window's thread, which takes it `takesMs` later on the stand-in clock
// (never when kNeverPumps) and sets the window's own visible style; a
// window is visible when it and every parent carry that style. Only
// sleeping moves the clock.
constexpr uint32_t kNeverPumps = UINT32_MAX;

struct FakeWindow {
  bool styleVisible = true;
  uint64_t parent = 0;
  bool ignoresShowWindow = false;  // a program that does not let its window change
  uint32_t takesMs = 0;
  // The change handed over and not taken yet: command and when it is due.
  int pendingCommand = -1;
  uint64_t dueAt = 0;
};

struct FakeDesktop {
  std::map<uint64_t, FakeWindow> windows;
  std::vector<std::string> calls;  // every call but the style reads and pauses
  uint64_t now = 0;
  int styleReads = 0;

  WindowOps ops();
  bool visible(uint64_t window) const;
  void takeDueChanges();
};

// Handles handed out by a stand-in, named h1, h2, ... (processes) or k1,
// k2, ... (registry keys) in the order they are opened.
struct HandleNames {
  explicit HandleNames(std::string prefix) : prefix(std::move(prefix)) {}
  NativeHandle open();
  std::string nameOf(NativeHandle handle) const;

  std::string prefix;
  std::deque<int> slots;
};

// Processes by id. OpenProcess is granted for `openable` ids only.
struct FakeProcesses {
  std::set<uint32_t> openable;
  uint32_t selfPid = 7;  // the agent's own process id
  bool terminateSucceeds = true;
  bool setPrioritySucceeds = true;
  // Refused by the call itself, where the platform checks rights per call.
  bool terminateRefused = false;
  bool setPriorityRefused = false;
  const ResultFile* result = nullptr;  // to note whether the document exists at close
  std::vector<std::string> calls;
  HandleNames handles{"h"};

  ProcessOps ops();
};

// The Run key's values, UTF-8 name to UTF-8 data.
struct FakeRunKey {
  std::map<std::string, std::string> values;
  long openStatus = 0;
  long setStatus = 0;
  long deleteStatus = 0;  // when not 0, returned instead of deleting
  const ResultFile* result = nullptr;
  std::vector<std::string> calls;
  HandleNames handles{"k"};

  RegistryOps ops();
};
