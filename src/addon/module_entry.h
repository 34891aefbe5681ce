#pragma once
// Every addon is entered through the same two exports (module_entry.cpp);
// each addon supplies registerAddon, which publishes its interface on the
// exports object of the environment that loads it and returns that object.
#include <node_api.h>

napi_value registerAddon(napi_env env, napi_value exports);
