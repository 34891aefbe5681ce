// A sound-server client with a known process id and as many playback
// streams as asked for.
//
//   stream_fixture <name> <count> [corked]
//
// Connects as client <name> (a name of its own keeps the server from
// restoring another run's mute state onto it), opens <count> streams on the default sink (corked ones never start),
// feeds the playing ones silence, writes "ready" and a newline to standard
// output once every stream is up, then runs until it is ended. Exits 1 when
// the server cannot be reached or drops it.
#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct StreamRelease {
  void operator()(pa_stream* stream) const { pa_stream_unref(stream); }
};
struct ContextRelease {
  void operator()(pa_context* context) const {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};
struct MainloopRelease {
  void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};

struct Fixture {
  pa_mainloop* loop = nullptr;
  std::vector<std::unique_ptr<pa_stream, StreamRelease>> streams;
  unsigned wanted = 0;
  unsigned streamsUp = 0;
  bool corked = false;
};

void feedSilence(pa_stream* stream, size_t bytes, void*) {
  void* buffer = nullptr;
  if (pa_stream_begin_write(stream, &buffer, &bytes) < 0 || buffer == nullptr) return;
  std::memset(buffer, 0, bytes);
  pa_stream_write(stream, buffer, bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

void streamState(pa_stream* stream, void* data) {
  auto* fixture = static_cast<Fixture*>(data);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      if (++fixture->streamsUp == fixture->wanted) {
        std::printf("ready\n");
        std::fflush(stdout);
      }
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      pa_mainloop_quit(fixture->loop, 1);
      break;
    default:
      break;
  }
}

void openStreams(pa_context* context, Fixture& fixture) {
  const pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
  const pa_stream_flags_t flags = fixture.corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS;
  for (unsigned i = 0; i < fixture.wanted; ++i) {
    pa_stream* stream = pa_stream_new(context, "fixture stream", &format, nullptr);
    if (stream == nullptr) {
      pa_mainloop_quit(fixture.loop, 1);
      return;
    }
    fixture.streams.emplace_back(stream);
    pa_stream_set_state_callback(stream, streamState, &fixture);
    if (!fixture.corked) pa_stream_set_write_callback(stream, feedSilence, nullptr);
    pa_stream_connect_playback(stream, nullptr, nullptr, flags, nullptr, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <name> <count> [corked]\n", argv[0]);
    return 2;
  }
  Fixture fixture;
  fixture.wanted = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
  fixture.corked = argc > 3 && std::strcmp(argv[3], "corked") == 0;

  std::unique_ptr<pa_mainloop, MainloopRelease> loop(pa_mainloop_new());
  fixture.loop = loop.get();
  std::unique_ptr<pa_context, ContextRelease> context(
      pa_context_new(pa_mainloop_get_api(loop.get()), argv[1]));
  pa_context_set_state_callback(
      context.get(),
      [](pa_context* c, void* data) {
        auto* f = static_cast<Fixture*>(data);
        const pa_context_state_t state = pa_context_get_state(c);
        if (state == PA_CONTEXT_READY && f->streams.empty()) {
          openStreams(c, *f);
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
          pa_mainloop_quit(f->loop, 1);
        }
      },
      &fixture);
  if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;

  int status = 1;
  pa_mainloop_run(loop.get(), &status);
  fixture.streams.clear();  // streams before their context, the context before the loop
  context.reset();
  return status;
}
