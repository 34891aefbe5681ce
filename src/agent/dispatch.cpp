/*
 * Routes one decoded request to its action by the exact, case-sensitive value of its action field.
 * Each action gets only the part of the platform it uses.
 */
#include "dispatch.h"

#include "autostart.h"
#include "process_actions.h"
#include "request.h"
#include "result.h"
#include "result_file.h"
#include "window_actions.h"

int dispatchRequest(const AgentPlatform& platform, const std::string& request,
                    const std::u16string& resultPath) {
  const std::string action = readStringField(request, "action");
  if (action == "hide-window") return hideWindows(platform.window, request, resultPath);
  if (action == "show-window") return showWindows(platform.window, request, resultPath);
  if (action == "kill-process") return killProcess(platform.process, request, resultPath);
  if (action == "set-priority") return setPriority(platform.process, request, resultPath);
  if (action == "set-autostart") return setAutostart(platform.registry, request, resultPath);
  // Any other value, an empty one included, gets the UNKNOWN_ACTION document and exit code 1.
  writeResultFile(resultPath, errorResult("UNKNOWN_ACTION", "Ação desconhecida"));
  return 1;
}

int dispatchRequest(const std::string& request, const std::u16string& resultPath) {
  return dispatchRequest(systemPlatform(), request, resultPath);
}
