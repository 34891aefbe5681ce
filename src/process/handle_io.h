#pragma once
#include <cstdint>

#include <node_api.h>

// Handle texts as ProcessManager methods take and give them.

// The argument's text, cut to 63 bytes, parsed; 0 when it is not a string.
std::uint64_t readHandle(napi_env env, napi_value value);
// The value printed as 16 upper-case hexadecimal digits.
napi_value makeHandleText(napi_env env, std::uint64_t handle);
