/*
 * Implements the recording fakes. Each ops() builds a table of lambdas that capture `this`, log
 * every call as a line of text and answer from the fake's fields, so the fake must outlive its ops
 * and stay in place. Handles are addresses of counters kept in a deque and are named by the order
 * they were opened. The desktop runs a simulated clock that only sleeping advances, and it applies
 * handed-over show commands once they are due.
 */
#include "stand_ins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

// The process id and a shared counter keep paths apart across concurrent test binaries and
// repeated calls. Removing any leftover file makes exists() start false, which the close records
// depend on.
ResultFile ResultFile::fresh() {
  static std::atomic<int> counter{0};
  ResultFile file{testing::TempDir() + "agent-actions-" + std::to_string(getpid()) + "-" +
                  std::to_string(counter++) + ".json"};
  std::remove(file.path.c_str());
  return file;
}

std::u16string ResultFile::widePath() const { return std::u16string(path.begin(), path.end()); }

bool ResultFile::exists() const { return std::ifstream(path).good(); }

std::string ResultFile::read() const {
  std::ifstream in(path, std::ios::binary);
  // A readable marker instead of an empty string, so a missing document shows plainly in a failed
  // comparison.
  if (!in) return "(no result file)";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void ResultFile::remove() const { std::remove(path.c_str()); }

WindowOps FakeDesktop::ops() {
  // Positional aggregate initialization: the lambdas must follow the declaration order of
  // WindowOps' members.
  return WindowOps{
      [this](uint64_t window) {
        calls.push_back("IsWindow " + std::to_string(window));
        return windows.count(window) != 0;
      },
      [this](uint64_t window, int command) {
        calls.push_back("ShowWindowAsync " + std::to_string(window) + " " + std::to_string(command));
        auto found = windows.find(window);
        // A missing window, or one whose thread never pumps, gets the call logged but no pending
        // change.
        if (found == windows.end() || found->second.takesMs == kNeverPumps) return;
        found->second.pendingCommand = command;
        found->second.dueAt = now + found->second.takesMs;
        // With takesMs 0 the change is due now and is applied before ShowWindowAsync returns.
        takeDueChanges();
      },
      [this](uint64_t window) {
        // Style reads are only counted, which keeps an action's polling out of the call log.
        ++styleReads;
        auto found = windows.find(window);
        return found != windows.end() && found->second.styleVisible;
      },
      [this](uint64_t window) {
        calls.push_back("IsWindowVisible " + std::to_string(window));
        return visible(window);
      },
      [this] { return static_cast<uint32_t>(now); },
      [this](uint32_t milliseconds) {
        now += milliseconds;
        takeDueChanges();
      },
  };
}

// A change is taken when its due time is at or before now. A window taking exactly as long as a
// wait succeeds, and one taking 1 ms more does not. Only commands 0 and 8 alter the style; any
// other command is just cleared. A window that ignores ShowWindow clears its command without
// changing.
void FakeDesktop::takeDueChanges() {
  for (auto& [handle, window] : windows) {
    if (window.pendingCommand < 0 || window.dueAt > now) continue;
    if (!window.ignoresShowWindow) {
      if (window.pendingCommand == 0) window.styleVisible = false;
      if (window.pendingCommand == 8) window.styleVisible = true;
    }
    window.pendingCommand = -1;
  }
}

// Walks from the window up through its parents, ending at parent 0. An unknown window, or any
// window in the chain without the visible style, makes it invisible. Window 0 itself is never
// visible.
bool FakeDesktop::visible(uint64_t window) const {
  for (uint64_t current = window; current != 0;) {
    auto found = windows.find(current);
    if (found == windows.end() || !found->second.styleVisible) return false;
    current = found->second.parent;
  }
  return window != 0;
}

// A deque keeps earlier elements at the same address when pushing at the back, so each slot's
// address stays a unique handle. The first open stores 1, named e.g. "h1".
NativeHandle HandleNames::open() {
  slots.push_back(static_cast<int>(slots.size()) + 1);
  return &slots.back();
}

std::string HandleNames::nameOf(NativeHandle handle) const {
  for (const int& slot : slots) {
    if (&slot == handle) return prefix + std::to_string(slot);
  }
  return "(not a handle that was handed out)";
}

namespace {

// Lowercase with no padding, e.g. 512 gives "0x200".
std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// Checks the result file at the moment of closing, so the suffix tells whether the document was
// written before the handle was released.
std::string closing(const std::string& call, const ResultFile* result) {
  return call + (result != nullptr && result->exists() ? " after document" : " before document");
}

}  // namespace

ProcessOps FakeProcesses::ops() {
  return ProcessOps{
      [this](uint32_t access, uint32_t pid) -> NativeHandle {
        std::string call = "OpenProcess " + hex(access) + " " + std::to_string(pid);
        if (openable.count(pid) == 0) {
          calls.push_back(call + " refused");
          return nullptr;
        }
        NativeHandle handle = handles.open();
        calls.push_back(call + " -> " + handles.nameOf(handle));
        return handle;
      },
      [this](NativeHandle process, uint32_t exitCode) {
        calls.push_back("TerminateProcess " + handles.nameOf(process) + " " + std::to_string(exitCode));
        return terminateRefused ? kCallRefused : terminateSucceeds ? kCallDone : kCallFailed;
      },
      [this](NativeHandle process, uint32_t priorityClass) {
        calls.push_back("SetPriorityClass " + handles.nameOf(process) + " " + hex(priorityClass));
        return setPriorityRefused ? kCallRefused : setPrioritySucceeds ? kCallDone : kCallFailed;
      },
      [this](NativeHandle process) {
        calls.push_back(closing("CloseHandle " + handles.nameOf(process), result));
      },
      [this] { return selfPid; },
  };
}

RegistryOps FakeRunKey::ops() {
  return RegistryOps{
      [this](NativeHandle* key) -> long {
        // A non-zero open status is returned without handing out a key.
        if (openStatus != 0) {
          calls.push_back("RegCreateKeyEx -> " + std::to_string(openStatus));
          return openStatus;
        }
        *key = handles.open();
        calls.push_back("RegCreateKeyEx -> " + handles.nameOf(*key));
        return 0;
      },
      [this](NativeHandle key, const std::string& name, const std::string& data) -> long {
        calls.push_back("RegSetValueEx " + handles.nameOf(key) + " [" + name + "] = [" + data + "]");
        if (setStatus != 0) return setStatus;
        values[name] = data;
        return 0;
      },
      [this](NativeHandle key, const std::string& name) -> long {
        calls.push_back("RegDeleteValue " + handles.nameOf(key) + " [" + name + "]");
        if (deleteStatus != 0) return deleteStatus;
        // Deleting an absent value answers kRegistryValueNotFound, which differs from a forced
        // deleteStatus.
        return values.erase(name) != 0 ? 0 : kRegistryValueNotFound;
      },
      [this](NativeHandle key) { calls.push_back(closing("RegCloseKey " + handles.nameOf(key), result)); },
      nullptr,  // the Run key's form of the command line
  };
}
