/*
 * Builds the libpulse state for one environment: a main loop, a context connected without
 * autospawn, then the default sink found in two queries, first the server info for its name and
 * then the sink by that name. Every wait runs the loop on the calling thread against one deadline
 * taken at the start of initializeAudio. Lookup carries a callback's answer back into the caller's
 * frame, and OperationHolder cancels a query still running before that frame ends. Each step
 * writes a trace line through the caller's writer.
 */
#include "audio_state_linux.h"

#include <pulse/error.h>
#include <pulse/introspect.h>

#include <cstdio>

namespace {

std::string line(const std::string& text) { return "[AUDIO-NATIVE] " + text; }

const char* contextError(pa_context* context) { return pa_strerror(pa_context_errno(context)); }

// Connects context without spawning a server; the text of the outcome,
// "OK" once the context is ready.
const char* connectContext(pa_mainloop* loop, pa_context* context, Deadline deadline) {
  // A null server name leaves the choice of server to libpulse; with no autospawn, a missing
  // server makes the connection fail rather than start one.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return contextError(context);
  }
  // Stops at READY or at any failed or terminated state, so a refused connection ends the wait at
  // once rather than at the deadline.
  const bool settled = runLoopUntil(loop, deadline, [context] {
    const pa_context_state_t s = pa_context_get_state(context);
    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
  });
  if (!settled) return pa_strerror(PA_ERR_TIMEOUT);
  if (pa_context_get_state(context) != PA_CONTEXT_READY) return contextError(context);
  return pa_strerror(PA_OK);
}

struct Lookup {
  bool answered = false;  // the callback ran with a result
  std::string name;       // default sink name, or the sink found
};

// The outcome text of a finished lookup: "OK" when it was answered.
const char* lookupOutcome(pa_context* context, bool waited, const Lookup& lookup) {
  // Without an answer or a timeout, a server error is passed on; an empty reply with no error set
  // reads as no such entity.
  if (lookup.answered) return pa_strerror(PA_OK);
  if (!waited) return pa_strerror(PA_ERR_TIMEOUT);
  const int error = pa_context_errno(context);
  return pa_strerror(error == PA_OK ? PA_ERR_NOENTITY : error);
}

const char* queryDefaultSinkName(AudioState& state, Deadline deadline, Lookup& lookup) {
  pa_context* context = state.context.get();
  OperationHolder operation(pa_context_get_server_info(
      context,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto* out = static_cast<Lookup*>(data);
        // A server without a default sink leaves answered false.
        if (info != nullptr && info->default_sink_name != nullptr) {
          out->answered = true;
          out->name = info->default_sink_name;
        }
      },
      &lookup));
  const bool waited = waitForOperation(state.mainloop.get(), operation.get(), deadline);
  return lookupOutcome(context, waited, lookup);
}

const char* querySink(AudioState& state, const std::string& name, Deadline deadline,
                      Lookup& lookup) {
  pa_context* context = state.context.get();
  OperationHolder operation(pa_context_get_sink_info_by_name(
      context, name.c_str(),
      [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* out = static_cast<Lookup*>(data);
        // The closing call has eol set and carries no sink, so only an actual entry counts.
        if (eol == 0 && info != nullptr && info->name != nullptr) {
          out->answered = true;
          out->name = info->name;
        }
      },
      &lookup));
  const bool waited = waitForOperation(state.mainloop.get(), operation.get(), deadline);
  return lookupOutcome(context, waited, lookup);
}

}  // namespace

const TraceWriter& stdoutTrace() {
  // Flushed per line: a host that reads a pipe sees each step as it happens.
  static const TraceWriter writer = [](const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  };
  return writer;
}

bool initializeAudio(AudioState& state, const TraceWriter& trace) {
  trace(line("initialize() called"));
  if (state.initialized) {
    trace(line("Audio already initialized"));
    return true;
  }
  // One deadline covers the connection and both queries, so the whole call waits at most
  // kServerWaitLimit in all.
  const Deadline deadline = deadlineFromNow();

  state.mainloop.reset(pa_mainloop_new());
  if (!state.mainloop) {
    trace(line("Failed to create main loop"));
    return false;
  }
  // Set as soon as the loop exists, so from here on cleanupAudio is what gives the loop back, even
  // after a later failure.
  state.initialized = true;
  trace(line("Main loop created"));

  // The name given here is the application name the server sees for this client.
  state.context.reset(pa_context_new(pa_mainloop_get_api(state.mainloop.get()), "volume_bridge"));
  // A null context is reported as an internal error without any attempt to connect.
  const char* outcome = state.context
                            ? connectContext(state.mainloop.get(), state.context.get(), deadline)
                            : pa_strerror(PA_ERR_INTERNAL);
  trace(line(std::string("pa_context_connect result: ") + outcome));
  if (!state.context || pa_context_get_state(state.context.get()) != PA_CONTEXT_READY) {
    state.context.reset();  // a context that never connected is of no use later
    trace(line("Failed to connect to the sound server"));
    return false;
  }
  trace(line("Connected to the sound server"));

  Lookup server;
  outcome = queryDefaultSinkName(state, deadline, server);
  trace(line(std::string("pa_context_get_server_info result: ") + outcome));
  if (!server.answered) {
    trace(line("Failed to get default sink"));
    return false;
  }
  trace(line("Default sink: " + server.name));

  Lookup sink;
  // The sink is asked for by the name the server reported as default.
  outcome = querySink(state, server.name, deadline, sink);
  trace(line(std::string("pa_context_get_sink_info_by_name result: ") + outcome));
  // Stores the name the server reports for the sink, and only when the sink was found.
  if (sink.answered) state.defaultSink = sink.name;
  trace(line(sink.answered ? "initialize() returning: true" : "initialize() returning: false"));
  return sink.answered;
}

void cleanupAudio(AudioState& state) {
  state.defaultSink.clear();
  // The context was made on the loop's API, so it is given back before the loop is freed.
  state.context.reset();
  state.mainloop.reset();
  state.initialized = false;
}
