// Test addon: puts test-made Core Audio objects behind the device
// enumerator class of the calling process, so that volume_bridge, loaded in
// the same host, walks sessions that Wine cannot provide. The class object
// is registered with COM in this process only, once for all threads; each
// thread that installs gets a machine of fakes of its own, and COM hands
// every thread its own thread's fakes.
//
//   install(targetPid[, reportFile])
//                       COM on this thread, and the class object registered;
//                       two devices, target sessions on both, others besides.
//                       With reportFile, when the environment ends (after
//                       the hooks of modules loaded later, which run first)
//                       the file gets the unbalanced references and whether
//                       the thread's COM was left as this addon set it up.
//   mutedSessions()     names of the sessions now muted
//   unbalanced()        "name: count" of every object not back to one reference
//   enumerations()      how often the device collection was asked for
//   uninstall()         the class object revoked, COM undone
#include <node_api.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core_audio_ids_win.h"
#include "fake_core_audio_win.h"
#include "module_entry.h"

namespace {

struct Installed {
  FakeAudioSystem audio;
  std::string reportFile;
};
// This thread's fakes; they live until the host ends, which is soon.
thread_local Installed* installed = nullptr;

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualGUID(iid, __uuidof(IUnknown)) || IsEqualGUID(iid, __uuidof(IClassFactory))) {
      AddRef();
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (installed == nullptr) return E_UNEXPECTED;
    return installed->audio.enumerator.QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  ULONG refs_ = 1;
};

// The one registration of the process, shared by the installing threads:
// the first makes it, the last to leave revokes it.
struct Registration {
  std::mutex lock;
  Factory factory;
  DWORD cookie = 0;
  int users = 0;
};
Registration& registration() {
  static Registration* instance = new Registration();
  return *instance;
}

HRESULT registerFactory() {
  Registration& r = registration();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.users == 0) {
    const HRESULT hr = CoRegisterClassObject(core_audio::CLSID_MMDeviceEnumerator, &r.factory,
                                             CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &r.cookie);
    if (FAILED(hr)) return hr;
  }
  ++r.users;
  return S_OK;
}

void revokeFactory() {
  Registration& r = registration();
  std::lock_guard<std::mutex> guard(r.lock);
  if (--r.users == 0) CoRevokeClassObject(r.cookie);
}

napi_value stringArray(napi_env env, const std::vector<std::string>& items) {
  napi_value array;
  napi_create_array_with_length(env, items.size(), &array);
  for (size_t i = 0; i < items.size(); ++i) {
    napi_value text;
    napi_create_string_utf8(env, items[i].c_str(), items[i].size(), &text);
    napi_set_element(env, array, static_cast<uint32_t>(i), text);
  }
  return array;
}

// Runs at the end of the environment: one line per unbalanced reference,
// then "COM balanced" when undoing this addon's own initialisation leaves
// the thread free to choose its apartment again.
void report(void*) {
  std::ofstream out(installed->reportFile, std::ios::binary);
  for (const std::string& entry : installed->audio.unbalancedReferences()) out << entry << '\n';
  revokeFactory();
  CoUninitialize();
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (hr == S_OK) out << "COM balanced\n";
  if (SUCCEEDED(hr)) CoUninitialize();
}

napi_value install(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2];
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  uint32_t target = 0;
  napi_get_value_uint32(env, argv[0], &target);

  installed = new Installed();
  if (argc >= 2) {
    char file[MAX_PATH] = {};
    size_t length = 0;
    napi_get_value_string_utf8(env, argv[1], file, sizeof file, &length);
    installed->reportFile.assign(file, length);
    napi_add_env_cleanup_hook(env, report, nullptr);
  }
  FakeAudioSystem& audio = installed->audio;
  FakeDevice& speakers = audio.addDevice("speakers");
  audio.addSession(speakers, "speakers/target", target);
  audio.addSession(speakers, "speakers/other", target + 1);
  FakeDevice& headset = audio.addDevice("headset");
  audio.addSession(headset, "headset/other muted", target + 2).muted = TRUE;
  audio.addSession(headset, "headset/target", target);
  audio.addSession(headset, "headset/highest id", 0xFFFFFFFFu);

  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(hr)) hr = registerFactory();
  napi_value result;
  napi_get_boolean(env, SUCCEEDED(hr), &result);
  return result;
}

napi_value mutedSessions(napi_env env, napi_callback_info) {
  return stringArray(env, installed->audio.mutedSessions());
}

napi_value unbalanced(napi_env env, napi_callback_info) {
  return stringArray(env, installed->audio.unbalancedReferences());
}

napi_value enumerations(napi_env env, napi_callback_info) {
  napi_value count;
  napi_create_int32(env, installed->audio.enumerator.enumCalls, &count);
  return count;
}

napi_value uninstall(napi_env env, napi_callback_info) {
  revokeFactory();
  CoUninitialize();
  napi_value undefined;
  napi_get_undefined(env, &undefined);
  return undefined;
}

}  // namespace

napi_value registerAddon(napi_env env, napi_value exports) {
  const std::pair<const char*, napi_callback> functions[] = {
      {"install", install},           {"mutedSessions", mutedSessions},
      {"unbalanced", unbalanced},     {"enumerations", enumerations},
      {"uninstall", uninstall},
  };
  for (const auto& [name, callback] : functions) {
    napi_value fn;
    napi_create_function(env, name, NAPI_AUTO_LENGTH, callback, nullptr, &fn);
    napi_set_named_property(env, exports, name, fn);
  }
  return exports;
}
