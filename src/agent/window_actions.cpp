#include "window_actions.h"

#include <vector>

#include "request.h"
#include "result.h"
#include "result_file.h"

namespace {

constexpr int kSwHide = 0;
constexpr int kSwShowNoActivate = 8;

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
      ok = ops.isWindowVisible(window) == wantVisible;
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
