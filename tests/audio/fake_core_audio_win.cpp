/*
 * Implements the fake Core Audio objects. Each QueryInterface answers from a fixed list of
 * interface ids through one shared helper. Each getter hands out a pointer to another fake after
 * adding a reference to it, so every pointer a caller receives must be released exactly once. Many
 * calls first record their arguments or a call count. They then return an injected failure code,
 * or succeed while yielding nothing, before handing anything out. FakeAudioSystem builds and wires
 * the chain enumerator → collection → device → session manager → session list → sessions.
 * Afterwards it reports any reference count that did not return to 1, and which sessions end
 * muted.
 */
#include "fake_core_audio_win.h"

#include <stdexcept>

#include "core_audio_ids_win.h"

namespace {

// Stands for an interface the object has been told not to have.
constexpr GUID kNoInterface{};

// Answers iid with self (one more reference) when it is one of accepted.
template <class Interface>
HRESULT answer(REFIID iid, std::initializer_list<GUID> accepted, Interface* self, void** out) {
  // A null out slot is refused before anything is written. On any other miss, *out is set to null,
  // as COM callers expect after E_NOINTERFACE.
  if (out == nullptr) return E_POINTER;
  for (const GUID& id : accepted) {
    if (IsEqualGUID(iid, id)) {
      // The reference is taken before the pointer is handed out, so each successful query must be
      // matched by one Release for the count to return to 1.
      self->AddRef();
      *out = self;
      return S_OK;
    }
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// Gives the caller its own reference to object. object must not be null, since AddRef is called on
// it unconditionally.
template <class Interface>
void handOut(Interface* object, Interface** out) {
  object->AddRef();
  *out = object;
}

}  // namespace

// The volume interface is checked first and answered as an ISimpleAudioVolume pointer. Every other
// id, IUnknown included, is answered through the IAudioSessionControl2 base. Both paths add to the
// one refs count that the session shares between its bases.
HRESULT FakeSession::QueryInterface(REFIID iid, void** out) {
  if (IsEqualGUID(iid, core_audio::IID_ISimpleAudioVolume)) {
    // hasVolume picks whether the accepted list holds the requested id itself or kNoInterface.
    return answer<ISimpleAudioVolume>(iid, {hasVolume ? iid : kNoInterface}, this, out);
  }
  // IUnknown and IAudioSessionControl are always accepted. hasControl2 decides whether the third
  // slot holds IAudioSessionControl2.
  std::initializer_list<GUID> controls{__uuidof(IUnknown), __uuidof(IAudioSessionControl),
                                       hasControl2 ? core_audio::IID_IAudioSessionControl2
                                                   : kNoInterface};
  return answer<IAudioSessionControl2>(iid, controls, this, out);
}

HRESULT FakeSession::GetState(AudioSessionState* state) {
  // Noted so a test can show that a walk never read the session's state. The answer is always
  // inactive.
  stateAsked = true;
  *state = AudioSessionStateInactive;
  return S_OK;
}

HRESULT FakeSession::GetProcessId(DWORD* owner) {
  ++processIdCalls;
  // A failure code returns before owner is written, so the caller's variable keeps whatever it
  // held. Any success code writes processId and is passed back unchanged.
  if (FAILED(processIdResult)) return processIdResult;
  *owner = processId;
  return processIdResult;
}

HRESULT FakeSession::SetMute(const WINBOOL mute, LPCGUID eventContext) {
  // Counted before the failure check, so failed attempts count too. A non-null event context is
  // only noted, never used.
  ++setMuteCalls;
  if (eventContext != nullptr) eventContextPassed = true;
  // On failure muted is left as it was, which lets a test see which sessions a failed call
  // skipped.
  if (FAILED(setMuteResult)) return setMuteResult;
  muted = mute;
  return setMuteResult;
}

HRESULT FakeSession::GetMute(WINBOOL* mute) {
  *mute = muted;
  return S_OK;
}

HRESULT FakeSessionList::QueryInterface(REFIID iid, void** out) {
  return answer<IAudioSessionEnumerator>(iid, {__uuidof(IUnknown), __uuidof(IAudioSessionEnumerator)},
                                         this, out);
}

HRESULT FakeSessionList::GetCount(int* count) {
  // An injected failure leaves count unwritten. countIsNegative reports -1 under countResult, S_OK
  // by default, however many sessions are listed.
  if (FAILED(countResult)) return countResult;
  *count = countIsNegative ? -1 : static_cast<int>(sessions.size());
  return countResult;
}

// Checks run in a fixed order: bounds, then an injected failure for that index, then emptyAt. A
// failure set for an out-of-range index is therefore never reached. Example with three sessions:
// index 3 gives E_INVALIDARG; sessionResults[0] = E_FAIL gives E_FAIL for index 0; emptyAt[1]
// gives S_OK with a null session.
HRESULT FakeSessionList::GetSession(int index, IAudioSessionControl** session) {
  *session = nullptr;
  if (index < 0 || index >= static_cast<int>(sessions.size())) return E_INVALIDARG;
  if (auto failure = sessionResults.find(index); failure != sessionResults.end()) {
    return failure->second;
  }
  // Only the presence of the key matters, so emptyAt[i] = false also makes index i yield nothing.
  if (emptyAt.count(index) != 0) return S_OK;
  // The stored FakeSession pointer converts to its IAudioSessionControl2 base, and that pointer is
  // what goes into the IAudioSessionControl slot.
  IAudioSessionControl2* control = sessions[index];
  control->AddRef();
  *session = control;
  return S_OK;
}

HRESULT FakeSessionManager::QueryInterface(REFIID iid, void** out) {
  return answer<IAudioSessionManager2>(
      iid, {__uuidof(IUnknown), __uuidof(IAudioSessionManager), core_audio::IID_IAudioSessionManager2},
      this, out);
}

// Requires list to be set, as addDevice does. On an injected failure the out slot stays null.
HRESULT FakeSessionManager::GetSessionEnumerator(IAudioSessionEnumerator** out) {
  *out = nullptr;
  if (FAILED(enumeratorResult)) return enumeratorResult;
  handOut<IAudioSessionEnumerator>(list, out);
  return enumeratorResult;
}

HRESULT FakeDevice::QueryInterface(REFIID iid, void** out) {
  return answer<IMMDevice>(iid, {__uuidof(IUnknown), __uuidof(IMMDevice)}, this, out);
}

// The context is recorded on every call, even one that is later refused, so activateContexts holds
// one entry per call. Only IAudioSessionManager2 is served; any other id is noted in
// otherInterfaceAsked and refused. With activateYieldsNothing, the call returns activateResult
// (S_OK by default) with a null pointer.
HRESULT FakeDevice::Activate(REFIID iid, DWORD context, PROPVARIANT* params, void** out) {
  activateContexts.push_back(context);
  if (params != nullptr) activationParamsPassed = true;
  *out = nullptr;
  if (!IsEqualGUID(iid, core_audio::IID_IAudioSessionManager2)) {
    otherInterfaceAsked = true;
    return E_NOINTERFACE;
  }
  if (FAILED(activateResult) || activateYieldsNothing) return activateResult;
  // The static_cast fixes the pointer to the interface that was asked for before it goes into the
  // untyped slot.
  manager->AddRef();
  *out = static_cast<IAudioSessionManager2*>(manager);
  return activateResult;
}

HRESULT FakeDeviceCollection::QueryInterface(REFIID iid, void** out) {
  return answer<IMMDeviceCollection>(iid, {__uuidof(IUnknown), __uuidof(IMMDeviceCollection)}, this,
                                     out);
}

HRESULT FakeDeviceCollection::GetCount(UINT* count) {
  if (FAILED(countResult)) return countResult;
  *count = static_cast<UINT>(devices.size());
  return countResult;
}

// Same order as FakeSessionList::GetSession: bounds, then injected failure, then emptyAt by key
// presence. index is unsigned, so only the upper bound needs a check.
HRESULT FakeDeviceCollection::Item(UINT index, IMMDevice** device) {
  *device = nullptr;
  if (index >= devices.size()) return E_INVALIDARG;
  if (auto failure = itemResults.find(index); failure != itemResults.end()) {
    return failure->second;
  }
  if (emptyAt.count(index) != 0) return S_OK;
  handOut<IMMDevice>(devices[index], device);
  return S_OK;
}

HRESULT FakeDeviceEnumerator::QueryInterface(REFIID iid, void** out) {
  return answer<IMMDeviceEnumerator>(iid, {__uuidof(IUnknown), core_audio::IID_IMMDeviceEnumerator},
                                     this, out);
}

// Flow and state mask are stored before the failure check, so a test can read them even when the
// call fails. Whatever the arguments, the one collection in activeRender is handed out.
HRESULT FakeDeviceEnumerator::EnumAudioEndpoints(EDataFlow flow, DWORD stateMask,
                                                 IMMDeviceCollection** devices) {
  ++enumCalls;
  enumFlow = flow;
  enumStateMask = stateMask;
  *devices = nullptr;
  // enumYieldsNothing with the default S_OK gives a success that carries no collection.
  if (FAILED(enumResult) || enumYieldsNothing) return enumResult;
  handOut<IMMDeviceCollection>(activeRender, devices);
  return enumResult;
}

// Requires defaultDevice to be set, which happens once any device has been added.
HRESULT FakeDeviceEnumerator::GetDefaultAudioEndpoint(EDataFlow flow, ERole role,
                                                      IMMDevice** device) {
  ++defaultCalls;
  defaultFlow = flow;
  defaultRole = role;
  *device = nullptr;
  if (FAILED(defaultResult)) return defaultResult;
  handOut<IMMDevice>(defaultDevice, device);
  return defaultResult;
}

// Points the enumerator at the collection owned by this same object, which is why FakeAudioSystem
// cannot be copied.
FakeAudioSystem::FakeAudioSystem() { enumerator.activeRender = &collection; }

// std::deque keeps earlier elements in place when one is added at the end. The raw pointers wired
// here between device, manager and list therefore stay valid as more devices are added. The first
// device added becomes the default endpoint.
FakeDevice& FakeAudioSystem::addDevice(const std::string& name) {
  FakeDevice& device = devices.emplace_back(name);
  FakeSessionManager& manager = managers.emplace_back(name + " manager");
  FakeSessionList& list = lists.emplace_back(name + " sessions");
  manager.list = &list;
  device.manager = &manager;
  collection.devices.push_back(&device);
  if (enumerator.defaultDevice == nullptr) enumerator.defaultDevice = &device;
  return device;
}

FakeSession& FakeAudioSystem::addSession(FakeDevice& device, const std::string& name,
                                         DWORD owner) {
  // The session is appended to the given device's list, so GetSession indexes follow the order of
  // addSession calls for that device.
  FakeSession& session = sessions.emplace_back(name, owner);
  sessionsOf(device).sessions.push_back(&session);
  return session;
}

// Linear search that returns the first session with that name. An unknown name throws
// std::out_of_range carrying the name.
FakeSession& FakeAudioSystem::session(const std::string& name) {
  for (FakeSession& s : sessions) {
    if (s.name == name) return s;
  }
  throw std::out_of_range(name);
}

// Checks the enumerator, then the collection, then every device, manager, list and session in the
// order added. For example, a session named s left holding one extra reference is reported as "s:
// 2", and one released once too often as "s: 0".
std::vector<std::string> FakeAudioSystem::unbalancedReferences() const {
  std::vector<const Counted*> all{&enumerator, &collection};
  for (const auto& d : devices) all.push_back(&d);
  for (const auto& m : managers) all.push_back(&m);
  for (const auto& l : lists) all.push_back(&l);
  for (const auto& s : sessions) all.push_back(&s);
  std::vector<std::string> unbalanced;
  for (const Counted* object : all) {
    if (object->refs != 1) unbalanced.push_back(object->name + ": " + std::to_string(object->refs));
  }
  return unbalanced;
}

std::vector<std::string> FakeAudioSystem::mutedSessions() const {
  std::vector<std::string> muted;
  for (const FakeSession& s : sessions) {
    if (s.muted) muted.push_back(s.name);
  }
  return muted;
}
