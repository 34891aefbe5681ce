// volume_bridge on Linux: the same four functions as on Windows, over the
// sound server that libpulse reaches. Each JavaScript environment has an
// audio state of its own, given back when that environment ends.
#include <napi.h>

#include "module_entry.h"

#include <cstdint>
#include <initializer_list>

#include "audio_state_linux.h"
#include "stream_walk_linux.h"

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

AudioState& environmentState(const Napi::CallbackInfo& info) {
  return *static_cast<AudioState*>(info.Data());
}

Napi::Value initializeAudioCall(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), initializeAudio(environmentState(info), stdoutTrace()));
}

Napi::Value cleanupAudioCall(const Napi::CallbackInfo& info) {
  cleanupAudio(environmentState(info));
  return info.Env().Undefined();
}

Napi::Value muteProcessCall(const Napi::CallbackInfo& info) {
  if (!checkArguments(info, {napi_number, napi_boolean})) return info.Env().Undefined();
  const uint32_t processId = info[0].As<Napi::Number>().Uint32Value();
  const bool mute = info[1].As<Napi::Boolean>().Value();
  return Napi::Boolean::New(info.Env(),
                            muteProcessStreams(environmentState(info), processId, mute));
}

Napi::Value hasActiveAudioSessionCall(const Napi::CallbackInfo& info) {
  if (!checkArguments(info, {napi_number})) return info.Env().Undefined();
  const uint32_t processId = info[0].As<Napi::Number>().Uint32Value();
  return Napi::Boolean::New(info.Env(), processHasStream(environmentState(info), processId));
}

// The environment's state, made by its first registration. It is given
// back by the environment's own teardown, on that environment's thread.
AudioState* stateOf(Napi::Env env) {
  if (auto* state = env.GetInstanceData<AudioState>()) return state;
  auto* state = new AudioState();
  env.SetInstanceData<AudioState>(state);  // the default finalizer deletes it
  return state;
}

Napi::Object registerModule(Napi::Env env, Napi::Object exports) {
  AudioState* state = stateOf(env);
  exports.Set("initializeAudio", Napi::Function::New(env, initializeAudioCall, nullptr, state));
  exports.Set("cleanupAudio", Napi::Function::New(env, cleanupAudioCall, nullptr, state));
  exports.Set("muteProcess", Napi::Function::New(env, muteProcessCall, nullptr, state));
  exports.Set("hasActiveAudioSession",
              Napi::Function::New(env, hasActiveAudioSessionCall, nullptr, state));
  return exports;
}

}  // namespace

napi_value registerAddon(napi_env env, napi_value exports) {
  return registerModule(Napi::Env(env), Napi::Object(env, exports));
}
