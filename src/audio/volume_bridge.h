#pragma once
// What each platform supplies to the JavaScript face of volume_bridge
// (volume_bridge.cpp): an audio state, one per JavaScript environment, and
// the four operations on it (volume_bridge_win.cpp, volume_bridge_linux.cpp).
#include <cstdint>

struct AudioState;

AudioState* newAudioState();

// At the end of the environment, on its own thread: gives back whatever the
// state still holds, then deletes it.
void endAudioState(AudioState* state);

bool initializeAudioState(AudioState& state);
void cleanupAudioState(AudioState& state);
bool muteProcessAudio(AudioState& state, uint32_t processId, bool mute);
bool processOwnsAudio(AudioState& state, uint32_t processId);
