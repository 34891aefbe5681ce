// volume_bridge on Windows: Core Audio through COM.
#include "volume_bridge.h"

#include "audio_state_win.h"
#include "session_walk_win.h"

AudioState* newAudioState() { return new AudioState(); }

// COM references belong to the ending environment's thread apartment, and
// the end of the process comes too late for COM (loader lock).
void endAudioState(AudioState* state) {
  cleanupAudio(*state, systemComOps());
  delete state;
}

bool initializeAudioState(AudioState& state) { return initializeAudio(state, systemComOps()); }

void cleanupAudioState(AudioState& state) { cleanupAudio(state, systemComOps()); }

bool muteProcessAudio(AudioState& state, uint32_t processId, bool mute) {
  return muteProcessSessions(state.deviceEnumerator.Get(), processId, mute);
}

bool processOwnsAudio(AudioState& state, uint32_t processId) {
  return processHasSession(state.deviceEnumerator.Get(), processId);
}
