#pragma once
#include <node_api.h>

// The ProcessManager class with its fourteen instance methods; nullptr when
// Node-API could not make it.
napi_value defineProcessManager(napi_env env);
