// The module entry points of every addon, by their plain names: the
// registration the host calls for each environment that loads the module,
// and the Node-API version the addon is built for.
#include "module_entry.h"

extern "C" {

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1(void) { return 8; }

NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  return registerAddon(env, exports);
}

}  // extern "C"
