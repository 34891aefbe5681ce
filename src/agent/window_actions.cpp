#include "window_actions.h"

#include <vector>

#include "request.h"
#include "result.h"
#include "result_file.h"

namespace {

constexpr int kSwHide = 0;
constexpr int kSwShowNoActivate = 8;
// How long a window's thread has to take the change, and how often the
// agent looks in the meantime.
constexpr uint32_t kWindowTakesChangeMs = 1000;
constexpr uint32_t kWindowPollMs = 1;

// Waits until the window's own visible style is the wanted one; false when
// its thread has not taken the change within the bound.
bool changeTaken(const WindowOps& ops, uint64_t window, bool wantVisible) {
  const uint32_t start = ops.tickCount();
  while (ops.hasVisibleStyle(window) != wantVisible) {
    if (static_cast<uint32_t>(ops.tickCount() - start) >= kWindowTakesChangeMs) return false;
    ops.sleep(kWindowPollMs);
  }
  return true;
}

int runWindowAction(const WindowOps& ops, const std::string& request, const std::u16string& resultPath,
                    int command, bool wantVisible, const char* failedCode) {
  const std::vector<std::string> handles = readHandleList(request);
  if (handles.empty()) {
    writeResultFile(resultPath, errorResult("INVALID_ARGS", "hwnd ausente"));
    return 1;
  }
  std::vector<std::string> failed;
  for (const std::string& entry : handles) {
    const uint64_t window = parseWindowHandle(entry);
    bool ok = window != 0 && ops.isWindow(window);
    if (ok) {
      ops.showWindow(window, command);
      ok = changeTaken(ops, window, wantVisible) && ops.isWindowVisible(window) == wantVisible;
    }
    if (!ok) failed.push_back(entry);
  }
  if (failed.empty()) {
    writeResultFile(resultPath, successResult());
    return 0;
  }
  writeResultFile(resultPath, failedListResult(failedCode, failed));
  return 1;
}

}  // namespace

int hideWindows(const WindowOps& ops, const std::string& request, const std::u16string& resultPath) {
  return runWindowAction(ops, request, resultPath, kSwHide, false, "HIDE_FAILED");
}

int showWindows(const WindowOps& ops, const std::string& request, const std::u16string& resultPath) {
  return runWindowAction(ops, request, resultPath, kSwShowNoActivate, true, "SHOW_FAILED");
}
