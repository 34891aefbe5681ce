#pragma once
// An environment's audio state and the two operations that build it up
// and give it back. COM calls go through ComOps so that tests can
// put stand-ins in their place.
#include <windows.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <functional>
#include <string>

struct AudioState {
  Microsoft::WRL::ComPtr<IMMDeviceEnumerator> deviceEnumerator;
  Microsoft::WRL::ComPtr<IAudioSessionManager2> sessionManager;
  bool comInitialized = false;
};

struct ComOps {
  // CoInitializeEx(nullptr, model).
  std::function<HRESULT(DWORD model)> initialize;
  // CoCreateInstance of the device enumerator, reference into *out.
  std::function<HRESULT(IMMDeviceEnumerator** out)> createDeviceEnumerator;
  std::function<void()> uninitialize;
  // Writes one trace line; the newline is the writer's.
  std::function<void(const std::string& line)> trace;
};

// Real COM; trace lines to standard output, not flushed.
const ComOps& systemComOps();

bool initializeAudio(AudioState& state, const ComOps& ops);

// Releases whatever state holds and balances its COM initialisation.
void cleanupAudio(AudioState& state, const ComOps& ops);
