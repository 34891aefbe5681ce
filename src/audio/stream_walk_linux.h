#pragma once
// The playback streams (sink inputs) of one process, on every sink. Each
// call lists the streams afresh; nothing is kept between calls.
#include <cstdint>

#include "audio_state_linux.h"

// Sets the mute state of every stream of processId; true when at least one
// stream took it. False at once when state holds no connected context.
bool muteProcessStreams(AudioState& state, uint32_t processId, bool mute);

// True when processId owns a stream on any sink, whatever its state
// (playing, corked, or on a suspended sink).
bool processHasStream(AudioState& state, uint32_t processId);
