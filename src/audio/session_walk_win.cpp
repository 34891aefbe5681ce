/*
 * Walks each active playback endpoint, activates its session manager and lists its sessions; for
 * each session whose owning process id matches, it runs a SessionAction and sets the shared result
 * when the action answers true. Muting goes through the session's ISimpleAudioVolume. The presence
 * check uses an action that always answers true, so a matching session alone sets the result.
 * Every failed COM step skips only the device or session at hand.
 */
#include "session_walk_win.h"

#include <windows.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <utility>

#include "core_audio_ids_win.h"

using Microsoft::WRL::ComPtr;

namespace {

// Action on a session owned by the target process; returns whether the
// call's result flag is to be set.
using SessionAction = bool (*)(IAudioSessionControl2* control, bool mute);

void visitDeviceSessions(ComPtr<IMMDevice> device, uint32_t processId, SessionAction action,
                         bool mute, bool& result) {
  ComPtr<IAudioSessionManager2> manager;
  HRESULT hr = device->Activate(core_audio::IID_IAudioSessionManager2, CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(manager.GetAddressOf()));
  device.Reset();  // the device is not needed past its session manager
  if (FAILED(hr) || !manager) return;

  ComPtr<IAudioSessionEnumerator> sessions;
  if (FAILED(manager->GetSessionEnumerator(sessions.GetAddressOf())) || !sessions) return;
  int count = 0;
  if (FAILED(sessions->GetCount(&count))) return;

  // With no sessions the count stays zero and the device contributes nothing.
  for (int i = 0; i < count; ++i) {
    ComPtr<IAudioSessionControl> control;
    if (FAILED(sessions->GetSession(i, control.GetAddressOf())) || !control) continue;
    ComPtr<IAudioSessionControl2> control2;
    hr = control->QueryInterface(core_audio::IID_IAudioSessionControl2,
                                 reinterpret_cast<void**>(control2.GetAddressOf()));
    // Only the IAudioSessionControl2 view is needed from here on.
    control.Reset();
    if (FAILED(hr) || !control2) continue;
    DWORD owner = 0;
    // The action runs only on a session whose owner matches; a failed GetProcessId skips the
    // session.
    if (SUCCEEDED(control2->GetProcessId(&owner)) && owner == processId &&
        action(control2.Get(), mute)) {
      // Never set back to false, so one success on any device makes the whole call true.
      result = true;
    }
  }
  // Leaving the scope releases the session enumerator, then the manager.
}

bool walkSessions(IMMDeviceEnumerator* enumerator, uint32_t processId, SessionAction action,
                  bool mute) {
  bool result = false;
  if (enumerator == nullptr) return result;

  ComPtr<IMMDeviceCollection> devices;
  if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE,
                                            devices.GetAddressOf())) ||
      !devices) {
    return result;
  }
  UINT deviceCount = 0;
  if (FAILED(devices->GetCount(&deviceCount))) return result;

  for (UINT i = 0; i < deviceCount; ++i) {
    ComPtr<IMMDevice> device;
    if (FAILED(devices->Item(i, device.GetAddressOf())) || !device) continue;
    // Moved, so that visitDeviceSessions holds the only reference and can drop it once the manager
    // is activated.
    visitDeviceSessions(std::move(device), processId, action, mute, result);
  }
  return result;
}

bool setSessionMute(IAudioSessionControl2* control, bool mute) {
  ComPtr<ISimpleAudioVolume> volume;
  if (FAILED(control->QueryInterface(core_audio::IID_ISimpleAudioVolume,
                                     reinterpret_cast<void**>(volume.GetAddressOf()))) ||
      !volume) {
    return false;
  }
  // No event context GUID is attached to the change.
  return SUCCEEDED(volume->SetMute(mute ? TRUE : FALSE, nullptr));
}

bool countSession(IAudioSessionControl2*, bool) { return true; }

}  // namespace

bool muteProcessSessions(IMMDeviceEnumerator* enumerator, uint32_t processId, bool mute) {
  return walkSessions(enumerator, processId, setSessionMute, mute);
}

bool processHasSession(IMMDeviceEnumerator* enumerator, uint32_t processId) {
  // The mute argument is ignored by countSession.
  return walkSessions(enumerator, processId, countSession, false);
}
