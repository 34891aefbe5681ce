/*
 * Declares the fake Core Audio object graph and the settings a test changes on it before a walk.
 * Each fake keeps its count in Counted and exposes public fields: injected results, switches that
 * make a call succeed with a null pointer, and records of calls and arguments that tests read
 * afterwards. Objects link to one another through raw, non-owning pointers set up by
 * FakeAudioSystem. FakeAudioSystem owns every object and must outlive any walk over them.
 */
#pragma once
// Test-made Core Audio objects: devices, session managers, session lists
// and sessions with real reference counts and a failure switch at every
// step the session walk takes. Every object starts with one reference, the
// test's own; after a walk every count must be back to 1.
#include <windows.h>
#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

// Base holding the name that unbalancedReferences reports and the reference count. refs is a
// ULONG, so a Release past zero would wrap to a very large number rather than go negative.
struct Counted {
  explicit Counted(std::string label) : name(std::move(label)) {}
  std::string name;
  ULONG refs = 1;
};

// A fake of one interface. Release never frees: the test owns the object
// and reads its count afterwards.
template <class Interface>
class CountedFake : public Interface, public Counted {
 public:
  using Counted::Counted;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

// Derives from both session interfaces and from Counted directly. The single AddRef and Release
// declared here therefore override both bases, and pointers handed out for either interface move
// one shared refs count.
class FakeSession final : public IAudioSessionControl2, public ISimpleAudioVolume, public Counted {
 public:
  FakeSession(std::string label, DWORD owner) : Counted(std::move(label)), processId(owner) {}

  // Written out by GetProcessId unless processIdResult is a failure code.
  DWORD processId;
  HRESULT processIdResult = S_OK;
  int processIdCalls = 0;
  bool hasControl2 = true;  // answers QueryInterface for IAudioSessionControl2
  bool hasVolume = true;    // answers QueryInterface for ISimpleAudioVolume
  // A failure code here makes SetMute return it and leave muted unchanged; setMuteCalls still
  // rises.
  HRESULT setMuteResult = S_OK;
  // Starts FALSE. A test may set it TRUE before a walk to see whether an unmute reaches the
  // session.
  BOOL muted = FALSE;
  int setMuteCalls = 0;
  bool eventContextPassed = false;
  bool stateAsked = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetState(AudioSessionState* state) override;
  // These methods touch no state and return E_NOTIMPL. IsSystemSoundsSession instead answers
  // S_FALSE, the COM reply for no.
  HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIconPath(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetIconPath(LPCWSTR, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGroupingParam(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetGroupingParam(LPCGUID, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterAudioSessionNotification(IAudioSessionEvents*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterAudioSessionNotification(IAudioSessionEvents*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSessionIdentifier(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSessionInstanceIdentifier(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetProcessId(DWORD* owner) override;
  HRESULT STDMETHODCALLTYPE IsSystemSoundsSession() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetDuckingPreference(WINBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMasterVolume(float, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolume(float*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMute(const WINBOOL mute, LPCGUID eventContext) override;
  HRESULT STDMETHODCALLTYPE GetMute(WINBOOL* mute) override;
};

// sessions holds non-owning pointers into FakeAudioSystem::sessions, and GetSession(i) returns
// sessions[i]. A test may reassign the vector to change what is listed.
class FakeSessionList final : public CountedFake<IAudioSessionEnumerator> {
 public:
  using CountedFake::CountedFake;
  std::vector<FakeSession*> sessions;
  // Returned by GetCount; a failure code here leaves the count unwritten.
  HRESULT countResult = S_OK;
  bool countIsNegative = false;           // GetCount succeeds with -1
  std::map<int, HRESULT> sessionResults;  // GetSession fails at these indexes
  std::map<int, bool> emptyAt;            // GetSession succeeds with nothing

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetCount(int* count) override;
  HRESULT STDMETHODCALLTYPE GetSession(int index, IAudioSessionControl** session) override;
};

// Only QueryInterface and GetSessionEnumerator do anything; every other method returns E_NOTIMPL.
class FakeSessionManager final : public CountedFake<IAudioSessionManager2> {
 public:
  using CountedFake::CountedFake;
  // Non-owning. Set by FakeAudioSystem::addDevice and handed out with an added reference.
  FakeSessionList* list = nullptr;
  // A failure code here makes GetSessionEnumerator return it with a null enumerator.
  HRESULT enumeratorResult = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetAudioSessionControl(LPCGUID, DWORD,
                                                   IAudioSessionControl**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSimpleAudioVolume(LPCGUID, DWORD, ISimpleAudioVolume**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSessionEnumerator(IAudioSessionEnumerator** list) override;
  HRESULT STDMETHODCALLTYPE RegisterSessionNotification(IAudioSessionNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterSessionNotification(IAudioSessionNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterDuckNotification(LPCWSTR,
                                                     IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterDuckNotification(IAudioVolumeDuckNotification*) override {
    return E_NOTIMPL;
  }
};

// Serves Activate only for IAudioSessionManager2. The property store, id and state calls return
// E_NOTIMPL.
class FakeDevice final : public CountedFake<IMMDevice> {
 public:
  using CountedFake::CountedFake;
  // Non-owning. Set by addDevice to this device's own manager.
  FakeSessionManager* manager = nullptr;
  HRESULT activateResult = S_OK;
  // When true, Activate returns activateResult with a null pointer instead of the manager.
  bool activateYieldsNothing = false;
  // What every Activate call asked for.
  std::vector<DWORD> activateContexts;
  // Set once any Activate call passes activation parameters.
  bool activationParamsPassed = false;
  // Set once Activate is asked for any interface other than IAudioSessionManager2.
  bool otherInterfaceAsked = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD context, PROPVARIANT* params,
                                     void** out) override;
  HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetState(DWORD*) override { return E_NOTIMPL; }
};

class FakeDeviceCollection final : public CountedFake<IMMDeviceCollection> {
 public:
  using CountedFake::CountedFake;
  // Non-owning pointers in the order addDevice was called; Item(i) returns devices[i].
  std::vector<FakeDevice*> devices;
  // A failure code here makes GetCount return it without writing the count.
  HRESULT countResult = S_OK;
  std::map<UINT, HRESULT> itemResults;  // Item fails at these indexes
  std::map<UINT, bool> emptyAt;         // Item succeeds with nothing

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override;
};

// Hands out activeRender from EnumAudioEndpoints and defaultDevice from GetDefaultAudioEndpoint,
// whatever flow, state or role is asked. GetDevice and the notification calls return E_NOTIMPL.
class FakeDeviceEnumerator final : public CountedFake<IMMDeviceEnumerator> {
 public:
  using CountedFake::CountedFake;
  FakeDeviceCollection* activeRender = nullptr;  // what EnumAudioEndpoints lists
  HRESULT enumResult = S_OK;
  bool enumYieldsNothing = false;
  FakeDevice* defaultDevice = nullptr;
  HRESULT defaultResult = S_OK;
  // Arguments of the last calls.
  int enumCalls = 0;
  // enumFlow starts at eAll and defaultRole at ERole_enum_count. A test expecting eRender or a
  // real role can then tell whether a call overwrote them.
  EDataFlow enumFlow = eAll;
  DWORD enumStateMask = 0;
  int defaultCalls = 0;
  EDataFlow defaultFlow = eAll;
  ERole defaultRole = ERole_enum_count;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                               IMMDeviceCollection** devices) override;
  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                    IMMDevice** device) override;
  HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(
      IMMNotificationClient*) override {
    return E_NOTIMPL;
  }
};

// One machine's worth of fakes: an enumerator whose active playback
// collection holds the devices added, each with its own session manager
// and session list.
struct FakeAudioSystem {
  FakeAudioSystem();
  // Copying is deleted because the enumerator points at this object's own collection and the fakes
  // point into its deques. A copy would still point into the original.
  FakeAudioSystem(const FakeAudioSystem&) = delete;
  FakeAudioSystem& operator=(const FakeAudioSystem&) = delete;

  FakeDevice& addDevice(const std::string& name);
  FakeSession& addSession(FakeDevice& device, const std::string& name, DWORD owner);
  // Requires a device built by addDevice, whose manager and list pointers are set.
  FakeSessionList& sessionsOf(FakeDevice& device) { return *device.manager->list; }
  FakeSession& session(const std::string& name);

  // "name: count" for every object whose count is not back to 1.
  std::vector<std::string> unbalancedReferences() const;
  // Names of the sessions now muted, in the order they were added.
  std::vector<std::string> mutedSessions() const;

  FakeDeviceEnumerator enumerator{"enumerator"};
  FakeDeviceCollection collection{"collection"};
  // Each device has its manager and list at the same index, since addDevice appends one of each.
  std::deque<FakeDevice> devices;
  std::deque<FakeSessionManager> managers;
  std::deque<FakeSessionList> lists;
  // Owns every session; session lists only point into it, and mutedSessions reports in this order.
  std::deque<FakeSession> sessions;
};
