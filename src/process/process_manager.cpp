#include "process_manager.h"

#include <cstddef>

#include "napi_io.h"

namespace {

napi_value construct(napi_env env, napi_callback_info info) {
  napi_value self = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, &self, nullptr) != napi_ok) return nullptr;
  return self;
}

struct Method {
  const char* name;
  napi_callback callback;
};

}  // namespace

napi_value makeProcessManagerClass(napi_env env, const ProcessManagerMethods& m) {
  const Method methods[] = {
      {"enumWindows", m.enumWindows},
      {"showWindow", m.showWindow},
      {"isWindow", m.isWindow},
      {"isWindowVisible", m.isWindowVisible},
      {"isHungAppWindow", m.isHungAppWindow},
      {"getWindowText", m.getWindowText},
      {"getClassName", m.getClassName},
      {"getWindowThreadProcessId", m.getWindowThreadProcessId},
      {"getExecutablePath", m.getExecutablePath},
      {"getWindowLongPtr", m.getWindowLongPtr},
      {"getWindow", m.getWindow},
      {"openProcess", m.openProcess},
      {"closeHandle", m.closeHandle},
      {"queryFullProcessImageName", m.queryFullProcessImageName},
  };
  constexpr std::size_t kCount = sizeof methods / sizeof methods[0];
  // Each method is a function made with its own name (so that stack traces
  // name it) and set on the prototype as a value with the default
  // attributes: not writable, enumerable or configurable, in this order.
  // Class method descriptors would add a receiver check; these answer the
  // same whatever object they are called on, the prototype included.
  napi_property_descriptor descriptors[kCount] = {};
  for (std::size_t i = 0; i < kCount; ++i) {
    napi_value function = makeFunction(env, methods[i].name, methods[i].callback);
    if (function == nullptr) return nullptr;
    descriptors[i] = {methods[i].name, nullptr, nullptr, nullptr, nullptr, function, napi_default, nullptr};
  }
  napi_value constructor = nullptr;
  napi_value prototype = nullptr;
  if (napi_define_class(env, "ProcessManager", NAPI_AUTO_LENGTH, construct, nullptr, 0, nullptr,
                        &constructor) != napi_ok ||
      napi_get_named_property(env, constructor, "prototype", &prototype) != napi_ok ||
      napi_define_properties(env, prototype, kCount, descriptors) != napi_ok) {
    return nullptr;
  }
  return constructor;
}
