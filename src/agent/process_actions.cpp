/*
 * Carries out the kill-process and set-priority requests. Each one reads its fields from the
 * request text, opens the target through the ProcessOps record with only the access it needs,
 * calls the matching operation and writes one result document on each path. Both return 0 after a
 * success document and 1 after an error document, which always goes out through answer. A handle
 * opened here is released before the success document is written.
 */
#include "process_actions.h"

#include <optional>

#include "request.h"
#include "result.h"
#include "result_file.h"

namespace {

constexpr uint32_t kProcessTerminate = 0x1;
constexpr uint32_t kProcessSetInformation = 0x200;

// Wraps the opened handle so that ops.closeHandle is called when the wrapper is reset or
// destroyed. A failed open gives a wrapper that tests false.
OpenedHandle openProcess(const ProcessOps& ops, uint32_t access, uint32_t pid) {
  return OpenedHandle(ops.openProcess(access, pid), OpsCloser{&ops.closeHandle});
}

int answer(const std::u16string& resultPath, const char* code, const char* message) {
  writeResultFile(resultPath, errorResult(code, message));
  return 1;
}

// Matches mode exactly, letter case included. An unknown or differently written mode such as
// "High", or "normal", gets 0x20.
uint32_t priorityClassFor(const std::string& mode) {
  if (mode == "high") return 0x80;
  if (mode == "realtime") return 0x100;
  if (mode == "above") return 0x8000;
  if (mode == "below") return 0x4000;
  return 0x20;
}

}  // namespace

int killProcess(const ProcessOps& ops, const std::string& request, const std::u16string& resultPath) {
  const std::string processName = readStringField(request, "processName");
  const std::string pidText = readStringField(request, "pid");
  // A pid text that does not convert counts as no usable pid, like 0.
  const std::optional<uint32_t> pid = pidText.empty() ? std::nullopt : parseProcessId(pidText);
  // A pid of 0, a missing pid and one that does not convert all fall through to the processName
  // check, so {"pid":"abc","processName":"x"} is answered NOT_IMPLEMENTED.
  if (pid && *pid != 0) {
    // Ending itself would leave the request unanswered (and, serving a
    // folder, "ready" standing for a dead server).
    if (*pid == ops.currentProcessId()) return answer(resultPath, "KILL_FAILED", "Falha ao terminar processo");
    OpenedHandle process = openProcess(ops, kProcessTerminate, *pid);
    if (!process) {
      return answer(resultPath, "ELEVATION_REQUIRED",
                    "Programa precisa de direitos administrativos para terminar o processo");
    }
    const int terminated = ops.terminateProcess(process.get(), 1);
    process.reset();
    // A call the operating system refused is reported as needing elevation. Any other result but
    // kCallDone is a plain failure.
    if (terminated == kCallRefused) {
      return answer(resultPath, "ELEVATION_REQUIRED",
                    "Programa precisa de direitos administrativos para terminar o processo");
    }
    if (terminated != kCallDone) return answer(resultPath, "KILL_FAILED", "Falha ao terminar processo");
    writeResultFile(resultPath, successResult());
    return 0;
  }
  if (!processName.empty()) {
    return answer(resultPath, "NOT_IMPLEMENTED", "kill by processName não implementado");
  }
  return answer(resultPath, "INVALID_ARGS", "pid ou processName requerido");
}

int setPriority(const ProcessOps& ops, const std::string& request, const std::u16string& resultPath) {
  const std::string pidText = readStringField(request, "pid");
  const std::string mode = readStringField(request, "mode");
  const std::optional<uint32_t> pid = pidText.empty() ? std::nullopt : parseProcessId(pidText);
  // A pid text that does not convert is answered like a missing one.
  if (!pid || mode.empty()) {
    return answer(resultPath, "INVALID_ARGS", "pid e mode são necessários");
  }
  // Unlike killProcess, a pid of 0 is not singled out here and goes on to openProcess.
  OpenedHandle process = openProcess(ops, kProcessSetInformation, *pid);
  if (!process) {
    return answer(resultPath, "ELEVATION_REQUIRED", "Necessário elevação para priorizar processo");
  }
  const int set = ops.setPriorityClass(process.get(), priorityClassFor(mode));
  if (set == kCallRefused) {
    process.reset();
    return answer(resultPath, "ELEVATION_REQUIRED", "Necessário elevação para priorizar processo");
  }
  if (set != kCallDone) {
    // The document goes out first, then the handle is closed.
    return answer(resultPath, "PRIORITY_FAILED", "Falha ao ajustar prioridade");
  }
  process.reset();
  writeResultFile(resultPath, successResult());
  return 0;
}
