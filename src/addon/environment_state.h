#pragma once
// One record per JavaScript environment (the main thread, each worker),
// shared by every load of the addon in that environment and used only by
// calls from it. When the last load in the environment ends, the record
// is torn down on that environment's own thread, by its cleanup.
#include <node_api.h>

using RecordMaker = void* (*)();
using RecordTeardown = void (*)(void* record);

// Called by the registration of each load: finds or makes the record of
// env's environment and counts the load. False when Node-API could not
// attach it; the load's calls then find no record.
bool attachEnvironmentRecord(napi_env env, RecordMaker make, RecordTeardown teardown);

// The record attached for the load that env belongs to; nullptr when there
// is none, or once the environment has ended.
void* environmentRecord(napi_env env);

// Typed forms: State is made with new State(), and at the end Release(state)
// runs before it is deleted.
template <class State, void (*Release)(State&)>
bool attachEnvironmentState(napi_env env) {
  return attachEnvironmentRecord(
      env, []() -> void* { return new State(); },
      [](void* record) {
        State* state = static_cast<State*>(record);
        Release(*state);
        delete state;
      });
}

template <class State>
State* environmentState(napi_env env) {
  return static_cast<State*>(environmentRecord(env));
}
