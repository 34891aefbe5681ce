// window_bridge: publishes the ProcessManager class and nothing else.
#include <node_api.h>

#include "process_manager.h"

extern "C" {

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1(void) { return 8; }

NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  napi_value processManager = defineProcessManager(env);
  if (processManager != nullptr) napi_set_named_property(env, exports, "ProcessManager", processManager);
  return exports;
}

}  // extern "C"
