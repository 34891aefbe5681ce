// What one muteProcess call asks of the sound server, as a bare libpulse
// loop: list the sink inputs, pick those whose owner is the target, send
// every mute change at once and wait for the answers.
//
// mute_bare <pid> <calls> <result-file>
// Connects once, makes <calls> calls (alternating mute and unmute) after two
// warm-up calls, and writes {"perCallNs":T,"streams":N}: the mean time of a
// call and the streams of the target that the last call changed.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Call {
  uint32_t pid = 0;
  std::vector<uint32_t> owned;
  bool listed = false;
  int pending = 0;
  int tookIt = 0;
};

void iterateUntil(pa_mainloop* loop, const bool& done) {
  while (!done) pa_mainloop_iterate(loop, 1, nullptr);
}

void onStream(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
  auto* call = static_cast<Call*>(data);
  if (eol != 0) {
    call->listed = true;
    return;
  }
  const char* id = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  if (id != nullptr && std::strtoul(id, nullptr, 10) == call->pid) call->owned.push_back(info->index);
}

void onMute(pa_context*, int success, void* data) {
  auto* call = static_cast<Call*>(data);
  call->tookIt += success ? 1 : 0;
  --call->pending;
}

int muteOnce(pa_mainloop* loop, pa_context* context, uint32_t pid, bool mute) {
  Call call;
  call.pid = pid;
  pa_operation_unref(pa_context_get_sink_input_info_list(context, onStream, &call));
  iterateUntil(loop, call.listed);
  for (uint32_t index : call.owned) {
    ++call.pending;
    pa_operation_unref(pa_context_set_sink_input_mute(context, index, mute, onMute, &call));
  }
  while (call.pending > 0) pa_mainloop_iterate(loop, 1, nullptr);
  return call.tookIt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const uint32_t pid = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const int calls = std::atoi(argv[2]);

  pa_mainloop* loop = pa_mainloop_new();
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "mute_bare");
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return 1;
    pa_mainloop_iterate(loop, 1, nullptr);
  }

  muteOnce(loop, context, pid, true);
  muteOnce(loop, context, pid, false);
  int streams = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) streams = muteOnce(loop, context, pid, i % 2 == 0);
  const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start);

  pa_context_disconnect(context);
  pa_context_unref(context);
  pa_mainloop_free(loop);

  FILE* out = std::fopen(argv[3], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "{\"perCallNs\":%.0f,\"streams\":%d}\n", ns.count() / calls, streams);
  std::fclose(out);
  return 0;
}
