/*
 * Builds the Windows audio state: COM on the calling thread, a device enumerator, the default
 * playback endpoint and its session manager, each step traced with its HRESULT in hex. COM
 * initialisation, enumerator creation, uninitialisation and tracing come through ComOps, so a test
 * can replace them. comInitialized records that this state owes one CoUninitialize, which
 * cleanupAudio pays after it releases the interfaces.
 */
#include "audio_state_win.h"

#include <cstdio>

#include "core_audio_ids_win.h"

namespace {

constexpr HRESULT kChangedMode = static_cast<HRESULT>(0x80010106);  // RPC_E_CHANGED_MODE

std::string withResult(const char* text, HRESULT hr) {
  // Eight hex digits plus the terminator; E_FAIL, for example, prints as 0x80004005.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(hr));
  return std::string("[AUDIO-NATIVE] ") + text + "0x" + hex;
}

std::string line(const char* text) { return std::string("[AUDIO-NATIVE] ") + text; }

}  // namespace

const ComOps& systemComOps() {
  static const ComOps ops{
      [](DWORD model) { return CoInitializeEx(nullptr, model); },
      [](IMMDeviceEnumerator** out) {
        return CoCreateInstance(core_audio::CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL,
                                core_audio::IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(out));
      },
      [] { CoUninitialize(); },
      [](const std::string& text) { std::printf("%s\n", text.c_str()); },
  };
  return ops;
}

bool initializeAudio(AudioState& state, const ComOps& ops) {
  ops.trace(line("initialize() called"));
  // Only this flag decides, so a call after a failed enumerator, endpoint or Activate step also
  // returns true.
  if (state.comInitialized) {
    ops.trace(line("COM already initialized"));
    return true;
  }

  HRESULT hr = ops.initialize(COINIT_MULTITHREADED);
  ops.trace(withResult("CoInitializeEx(COINIT_MULTITHREADED) result: ", hr));
  if (hr == kChangedMode) {
    // The thread already has a single-threaded apartment: join it.
    hr = ops.initialize(COINIT_APARTMENTTHREADED);
    ops.trace(withResult("CoInitializeEx(COINIT_APARTMENTTHREADED) result: ", hr));
  }
  if (FAILED(hr)) {
    ops.trace(withResult("COM initialization failed with HRESULT: ", hr));
    return false;
  }
  // Set before the later steps, so cleanupAudio balances this initialisation even when one of them
  // fails.
  state.comInitialized = true;
  ops.trace(line("COM initialized successfully"));

  // ReleaseAndGetAddressOf drops any enumerator already held before the new one is written.
  hr = ops.createDeviceEnumerator(state.deviceEnumerator.ReleaseAndGetAddressOf());
  ops.trace(withResult("CoCreateInstance result: ", hr));
  if (FAILED(hr)) {
    state.deviceEnumerator.Reset();  // a failed creation leaves nothing held
    ops.trace(line("Failed to create device enumerator"));
    return false;
  }
  ops.trace(line("Device enumerator created successfully"));

  Microsoft::WRL::ComPtr<IMMDevice> endpoint;
  // The default playback device for the multimedia role.
  hr = state.deviceEnumerator->GetDefaultAudioEndpoint(eRender, eMultimedia,
                                                       endpoint.GetAddressOf());
  ops.trace(withResult("GetDefaultAudioEndpoint result: ", hr));
  if (FAILED(hr)) {
    ops.trace(line("Failed to get default audio endpoint"));
    return false;
  }
  ops.trace(line("Default audio endpoint obtained"));

  hr = endpoint->Activate(core_audio::IID_IAudioSessionManager2, CLSCTX_ALL, nullptr,
                          reinterpret_cast<void**>(state.sessionManager.GetAddressOf()));
  ops.trace(withResult("Activate result: ", hr));
  // The endpoint is needed only to reach its session manager.
  endpoint.Reset();
  const bool ready = SUCCEEDED(hr);
  // A failed Activate leaves no manager held.
  if (!ready) state.sessionManager.Reset();
  ops.trace(line(ready ? "initialize() returning: true" : "initialize() returning: false"));
  return ready;
}

void cleanupAudio(AudioState& state, const ComOps& ops) {
  state.sessionManager.Reset();
  state.deviceEnumerator.Reset();
  // Only an initialisation that succeeded is balanced, and only once.
  if (state.comInitialized) {
    ops.uninitialize();
    state.comInitialized = false;
  }
}
