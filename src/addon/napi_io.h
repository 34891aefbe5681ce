#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include <node_api.h>

// Reading arguments and making results with plain Node-API. Nothing here
// throws or reports: a read that fails (missing argument, wrong type)
// leaves the defined default, and a make that fails gives nullptr, which a
// callback returns as undefined and a record leaves out.

// The first N argument slots; a slot Node-API did not fill stays nullptr.
template <std::size_t N>
std::array<napi_value, N> readArgs(napi_env env, napi_callback_info info) {
  std::array<napi_value, N> argv{};
  std::size_t argc = N;
  if (napi_get_cb_info(env, info, &argc, argv.data(), nullptr, nullptr) != napi_ok) return {};
  return argv;
}

// A text of at most capacity - 1 bytes into out, terminated; "" when the
// value is not a string.
void readText(napi_env env, napi_value value, char* out, std::size_t capacity);
std::int32_t readInt32(napi_env env, napi_value value);
std::uint32_t readUint32(napi_env env, napi_value value);
bool readBool(napi_env env, napi_value value);

napi_value makeBool(napi_env env, bool value);
napi_value makeString(napi_env env, const char* text);
napi_value makeUint32(napi_env env, std::uint32_t value);
napi_value makeDouble(napi_env env, double value);
napi_value makeNull(napi_env env);
napi_value makeObject(napi_env env);
// A function whose `name` is the given name.
napi_value makeFunction(napi_env env, const char* name, napi_callback callback);
// Sets the property only when both the object and the value exist.
void setProperty(napi_env env, napi_value object, const char* name, napi_value value);
