/*
 * Moves handle values between JavaScript strings and 64-bit integers through a 64-byte stack
 * buffer, using the handle text rules for both parsing and printing.
 */
#include "handle_io.h"

#include "handle_text.h"
#include "napi_io.h"

std::uint64_t readHandle(napi_env env, napi_value value) {
  char text[kHandleTextCapacity] = {};
  readText(env, value, text, sizeof text);
  return parseHandleText(text);
}

napi_value makeHandleText(napi_env env, std::uint64_t handle) {
  char text[kHandleTextCapacity] = {};
  printHandleText(handle, text);
  return makeString(env, text);
}
