#pragma once
// The audio state of one JavaScript environment on Linux, and the two
// operations that build it up and give it back. The sound server is reached
// through libpulse, which PulseAudio and pipewire-pulse both serve.
#include <functional>
#include <string>

#include "pulse_loop_linux.h"

struct AudioState {
  MainloopHolder mainloop;  // from a successful initializeAudio until cleanup
  ContextHolder context;    // connected context; every stream walk starts from it
  std::string defaultSink;  // the default sink, once found; nothing else uses it
  bool initialized = false; // true while mainloop is held
};

// Writes one trace line; the newline is the writer's.
using TraceWriter = std::function<void(const std::string& line)>;

// Trace lines to standard output, each flushed as it is written.
const TraceWriter& stdoutTrace();

// Connects to the sound server; true when connected and a default sink
// exists. Once the main loop is made, later calls return true at once,
// whatever failed after it, until cleanupAudio.
bool initializeAudio(AudioState& state, const TraceWriter& trace);

// Gives back whatever state holds: context, then main loop.
void cleanupAudio(AudioState& state);
