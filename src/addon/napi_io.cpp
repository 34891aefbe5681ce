/*
 * Converts between Node-API values and plain C++ values for the addon's callbacks without
 * throwing. Each read turns a missing or mistyped value into an empty text, 0 or false, and each
 * make returns nullptr when Node-API reports a failure. The number and bool readers share one
 * template. setProperty skips a nullptr object or value, so a failed make only leaves a property
 * out.
 */
#include "napi_io.h"

void readText(napi_env env, napi_value value, char* out, std::size_t capacity) {
  // With no room, not even the terminator can be written, so out is left untouched.
  if (capacity == 0) return;
  // Node-API writes at most capacity - 1 bytes and terminates them, so a longer text is cut short.
  if (value == nullptr || napi_get_value_string_utf8(env, value, out, capacity, nullptr) != napi_ok) {
    out[0] = '\0';
  }
}

namespace {

// A read that fails leaves the default, 0 or false.
template <typename T>
T readValue(napi_env env, napi_value value, napi_status(NAPI_CDECL* get)(napi_env, napi_value, T*)) {
  T result{};
  // On failure the default is returned, not whatever the getter left in result.
  if (value == nullptr || get(env, value, &result) != napi_ok) return T{};
  return result;
}

}  // namespace

std::int32_t readInt32(napi_env env, napi_value value) { return readValue(env, value, napi_get_value_int32); }

std::uint32_t readUint32(napi_env env, napi_value value) { return readValue(env, value, napi_get_value_uint32); }

// napi_get_value_bool accepts only a boolean, so 1 or "true" reads as false.
bool readBool(napi_env env, napi_value value) { return readValue(env, value, napi_get_value_bool); }

napi_value makeBool(napi_env env, bool value) {
  napi_value result = nullptr;
  return napi_get_boolean(env, value, &result) == napi_ok ? result : nullptr;
}

napi_value makeString(napi_env env, const char* text) {
  napi_value result = nullptr;
  return napi_create_string_utf8(env, text, NAPI_AUTO_LENGTH, &result) == napi_ok ? result : nullptr;
}

napi_value makeUint32(napi_env env, std::uint32_t value) {
  napi_value result = nullptr;
  return napi_create_uint32(env, value, &result) == napi_ok ? result : nullptr;
}

napi_value makeDouble(napi_env env, double value) {
  napi_value result = nullptr;
  return napi_create_double(env, value, &result) == napi_ok ? result : nullptr;
}

napi_value makeNull(napi_env env) {
  napi_value result = nullptr;
  return napi_get_null(env, &result) == napi_ok ? result : nullptr;
}

napi_value makeObject(napi_env env) {
  napi_value result = nullptr;
  return napi_create_object(env, &result) == napi_ok ? result : nullptr;
}

napi_value makeFunction(napi_env env, const char* name, napi_callback callback) {
  napi_value result = nullptr;
  return napi_create_function(env, name, NAPI_AUTO_LENGTH, callback, nullptr, &result) == napi_ok ? result
                                                                                                 : nullptr;
}

void setProperty(napi_env env, napi_value object, const char* name, napi_value value) {
  if (object != nullptr && value != nullptr) napi_set_named_property(env, object, name, value);
}
