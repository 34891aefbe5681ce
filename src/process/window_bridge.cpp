// window_bridge: publishes the ProcessManager class and nothing else.
#include "module_entry.h"
#include "process_manager.h"

napi_value registerAddon(napi_env env, napi_value exports) {
  napi_value processManager = defineProcessManager(env);
  if (processManager != nullptr) napi_set_named_property(env, exports, "ProcessManager", processManager);
  return exports;
}
