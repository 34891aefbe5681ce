// volume_bridge on Linux: the sound server that libpulse reaches
// (PulseAudio, or PipeWire through pipewire-pulse).
#include "volume_bridge.h"

#include "audio_state_linux.h"
#include "stream_walk_linux.h"

AudioState* newAudioState() { return new AudioState(); }

// Deleting the state closes its connection and frees its main loop.
void endAudioState(AudioState* state) { delete state; }

bool initializeAudioState(AudioState& state) { return initializeAudio(state, stdoutTrace()); }

void cleanupAudioState(AudioState& state) { cleanupAudio(state); }

bool muteProcessAudio(AudioState& state, uint32_t processId, bool mute) {
  return muteProcessStreams(state, processId, mute);
}

bool processOwnsAudio(AudioState& state, uint32_t processId) {
  return processHasStream(state, processId);
}
