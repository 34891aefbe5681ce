// volume_bridge: the JavaScript face of the audio control, the same on
// every platform.
//
// Four unnamed functions on the exports object. Arguments are checked by
// count, then by type, before anything is converted or touched; a bad call
// leaves a TypeError pending and does nothing else. Each JavaScript
// environment (the main thread, each worker) has an audio state of its own.
#include "volume_bridge.h"

#include <napi.h>

#include <cstdint>
#include <initializer_list>

#include "environment_state.h"
#include "module_entry.h"

namespace {

// Throws message as a TypeError when the call lacks an argument or one has
// the wrong type; true when the call may go on.
bool checkArguments(const Napi::CallbackInfo& info,
                    std::initializer_list<napi_valuetype> expected) {
  const char* message = nullptr;
  if (info.Length() < expected.size()) {
    message = "Wrong number of arguments";
  } else {
    size_t i = 0;
    for (napi_valuetype type : expected) {
      if (info[i++].Type() != type) {
        message = "Wrong arguments";
        break;
      }
    }
  }
  if (message == nullptr) return true;
  Napi::TypeError::New(info.Env(), message).ThrowAsJavaScriptException();
  return false;
}

// The calling environment's state; null only when it could not be attached
// at load, and then every call answers as before initialisation.
AudioState* stateOf(const Napi::CallbackInfo& info) { return environmentState<AudioState>(info.Env()); }

Napi::Value initializeAudioCall(const Napi::CallbackInfo& info) {
  AudioState* state = stateOf(info);
  return Napi::Boolean::New(info.Env(), state != nullptr && initializeAudioState(*state));
}

Napi::Value cleanupAudioCall(const Napi::CallbackInfo& info) {
  if (AudioState* state = stateOf(info)) cleanupAudioState(*state);
  return info.Env().Undefined();
}

Napi::Value muteProcessCall(const Napi::CallbackInfo& info) {
  if (!checkArguments(info, {napi_number, napi_boolean})) return info.Env().Undefined();
  const uint32_t processId = info[0].As<Napi::Number>().Uint32Value();
  const bool mute = info[1].As<Napi::Boolean>().Value();
  AudioState* state = stateOf(info);
  return Napi::Boolean::New(info.Env(),
                            state != nullptr && muteProcessAudio(*state, processId, mute));
}

Napi::Value hasActiveAudioSessionCall(const Napi::CallbackInfo& info) {
  if (!checkArguments(info, {napi_number})) return info.Env().Undefined();
  const uint32_t processId = info[0].As<Napi::Number>().Uint32Value();
  AudioState* state = stateOf(info);
  return Napi::Boolean::New(info.Env(), state != nullptr && processOwnsAudio(*state, processId));
}

Napi::Object registerModule(Napi::Env env, Napi::Object exports) {
  exports.Set("initializeAudio", Napi::Function::New(env, initializeAudioCall));
  exports.Set("cleanupAudio", Napi::Function::New(env, cleanupAudioCall));
  exports.Set("muteProcess", Napi::Function::New(env, muteProcessCall));
  exports.Set("hasActiveAudioSession", Napi::Function::New(env, hasActiveAudioSessionCall));
  attachEnvironmentRecord(
      env, []() -> void* { return newAudioState(); },
      [](void* state) { endAudioState(static_cast<AudioState*>(state)); });
  return exports;
}

}  // namespace

napi_value registerAddon(napi_env env, napi_value exports) {
  return registerModule(Napi::Env(env), Napi::Object(env, exports));
}
