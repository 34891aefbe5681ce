#pragma once
// Walk over every audio session on every active playback device, acting on
// the sessions of one process. Each call lists devices and sessions afresh;
// a failed step skips only that device or session.
#include <cstdint>

struct IMMDeviceEnumerator;

// Sets the mute state of every session of processId; true when at least one
// session took it. False without any call when enumerator is null.
bool muteProcessSessions(IMMDeviceEnumerator* enumerator, uint32_t processId, bool mute);

// True when processId owns a session on an active playback device, whatever
// the session's state.
bool processHasSession(IMMDeviceEnumerator* enumerator, uint32_t processId);
