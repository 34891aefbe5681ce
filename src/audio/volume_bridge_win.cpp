// volume_bridge: the JavaScript face of the audio session control.
//
// Four unnamed functions on the exports object. Arguments are checked by
// count, then by type, before anything is converted or touched; a bad call
// leaves a TypeError pending and does nothing else.
#include <napi.h>

#include "module_entry.h"

#include <cstdint>
#include <initializer_list>

#include "audio_state_win.h"
#include "session_walk_win.h"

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

Napi::Value initializeAudioCall(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), initializeAudio(processAudioState(), systemComOps()));
}

Napi::Value cleanupAudioCall(const Napi::CallbackInfo& info) {
  cleanupAudio(processAudioState(), systemComOps());
  return info.Env().Undefined();
}

Napi::Value muteProcessCall(const Napi::CallbackInfo& info) {
  if (!checkArguments(info, {napi_number, napi_boolean})) return info.Env().Undefined();
  const uint32_t processId = info[0].As<Napi::Number>().Uint32Value();
  const bool mute = info[1].As<Napi::Boolean>().Value();
  const bool result =
      muteProcessSessions(processAudioState().deviceEnumerator.Get(), processId, mute);
  return Napi::Boolean::New(info.Env(), result);
}

Napi::Value hasActiveAudioSessionCall(const Napi::CallbackInfo& info) {
  if (!checkArguments(info, {napi_number})) return info.Env().Undefined();
  const uint32_t processId = info[0].As<Napi::Number>().Uint32Value();
  const bool result = processHasSession(processAudioState().deviceEnumerator.Get(), processId);
  return Napi::Boolean::New(info.Env(), result);
}

// Registrations whose environment has not ended. The state is given back
// when the last one ends, on that environment's thread: the end of the
// process comes too late for COM (loader lock). Each registration passes
// its own number to the hook, as an environment may load the module more
// than once and Node refuses a hook registered twice with the same data.
uintptr_t registrations = 0;
unsigned liveRegistrations = 0;

void registrationEnded(void*) {
  if (--liveRegistrations == 0) cleanupAudio(processAudioState(), systemComOps());
}

Napi::Object registerModule(Napi::Env env, Napi::Object exports) {
  exports.Set("initializeAudio", Napi::Function::New(env, initializeAudioCall));
  exports.Set("cleanupAudio", Napi::Function::New(env, cleanupAudioCall));
  exports.Set("muteProcess", Napi::Function::New(env, muteProcessCall));
  exports.Set("hasActiveAudioSession", Napi::Function::New(env, hasActiveAudioSessionCall));
  void* token = reinterpret_cast<void*>(++registrations);
  if (napi_add_env_cleanup_hook(env, registrationEnded, token) == napi_ok) ++liveRegistrations;
  return exports;
}

}  // namespace

napi_value registerAddon(napi_env env, napi_value exports) {
  return registerModule(Napi::Env(env), Napi::Object(env, exports));
}
