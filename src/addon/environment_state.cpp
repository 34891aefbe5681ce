#include "environment_state.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace {

// An environment is told apart by its event loop: the main thread and each
// worker run their own, and every load in one environment sees the same.
// The record's maker is part of the key so that kinds of record never mix.
using Key = std::pair<std::uintptr_t, std::uintptr_t>;

struct Shared {
  void* record;
  RecordTeardown teardown;
  unsigned loads;
};

// One per load (one napi_env each); it lives as the load's instance data.
struct Load {
  Key key;
  Shared* shared;
};

// Loads come and go on many threads at once. Never destroyed: a worker may
// still end while the process exits.
struct Registry {
  std::mutex lock;
  std::map<Key, Shared*> records;
};

Registry& registry() {
  static Registry* instance = new Registry();
  return *instance;
}

// Gives the load's share back; the last one tears the record down here, on
// the ending environment's thread, outside the lock.
void detach(Load& load) {
  Shared* shared = load.shared;
  if (shared == nullptr) return;
  load.shared = nullptr;
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    if (--shared->loads != 0) return;
    r.records.erase(load.key);
  }
  shared->teardown(shared->record);
  delete shared;
}

void loadEnded(void* load) { detach(*static_cast<Load*>(load)); }

void loadFinalized(napi_env, void* load, void*) {
  detach(*static_cast<Load*>(load));
  delete static_cast<Load*>(load);
}

}  // namespace

bool attachEnvironmentRecord(napi_env env, RecordMaker make, RecordTeardown teardown) {
  struct uv_loop_s* loop = nullptr;
  if (napi_get_uv_event_loop(env, &loop) != napi_ok || loop == nullptr) return false;
  const Key key{reinterpret_cast<std::uintptr_t>(loop), reinterpret_cast<std::uintptr_t>(make)};

  Load* load = new Load{key, nullptr};
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    Shared*& shared = r.records[key];
    if (shared == nullptr) shared = new Shared{make(), teardown, 0};
    ++shared->loads;
    load->shared = shared;
  }
  if (napi_set_instance_data(env, load, loadFinalized, nullptr) != napi_ok) {
    detach(*load);
    delete load;
    return false;
  }
  // Cleanup hooks run before the instance data goes, in reverse order of
  // registration; the finalizer covers a hook that could not be added.
  if (napi_add_env_cleanup_hook(env, loadEnded, load) != napi_ok) {
    detach(*load);
    return false;
  }
  return true;
}

void* environmentRecord(napi_env env) {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok || data == nullptr) return nullptr;
  const Shared* shared = static_cast<Load*>(data)->shared;
  return shared == nullptr ? nullptr : shared->record;
}
