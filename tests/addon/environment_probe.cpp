// Test addon: a per-environment record that counts the calls made in its
// environment and, when torn down, appends to a report file how many there
// were and whether the teardown ran on the thread that made the record.
//
//   touch()          one more call in this environment; returns the count
//   report(file)     where this environment's teardown reports
#include <fstream>
#include <string>
#include <thread>

#include "environment_state.h"
#include "module_entry.h"
#include "napi_io.h"

namespace {

struct Probe {
  std::thread::id owner = std::this_thread::get_id();
  unsigned calls = 0;
  std::string reportFile;
};

void releaseProbe(Probe& probe) {
  if (probe.reportFile.empty()) return;
  std::ofstream out(probe.reportFile, std::ios::app | std::ios::binary);
  out << "ended " << probe.calls << ' '
      << (probe.owner == std::this_thread::get_id() ? "on its own thread" : "on another thread") << '\n';
}

napi_value touch(napi_env env, napi_callback_info) {
  Probe* probe = environmentState<Probe>(env);
  return probe == nullptr ? makeNull(env) : makeUint32(env, ++probe->calls);
}

napi_value report(napi_env env, napi_callback_info info) {
  const auto args = readArgs<1>(env, info);
  char file[1024] = {};
  readText(env, args[0], file, sizeof file);
  if (Probe* probe = environmentState<Probe>(env)) probe->reportFile = file;
  return nullptr;
}

}  // namespace

napi_value registerAddon(napi_env env, napi_value exports) {
  napi_value fn = nullptr;
  if (napi_create_function(env, "touch", NAPI_AUTO_LENGTH, touch, nullptr, &fn) == napi_ok) {
    setProperty(env, exports, "touch", fn);
  }
  if (napi_create_function(env, "report", NAPI_AUTO_LENGTH, report, nullptr, &fn) == napi_ok) {
    setProperty(env, exports, "report", fn);
  }
  attachEnvironmentState<Probe, releaseProbe>(env);
  return exports;
}
