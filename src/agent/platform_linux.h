#pragma once
#include <unistd.h>

#include <cstdint>

#include "agent_platform.h"

// The agent's calls on Linux: windows on the X server named by $DISPLAY,
// processes through pidfds, the autostart entry as a desktop file.
WindowOps x11WindowOps();
ProcessOps linuxProcessOps();
RegistryOps linuxAutostartOps();

// An opened descriptor travels as the handle value fd + 1, so that
// descriptor 0 is not taken for "none".
inline NativeHandle fdHandle(int fd) { return reinterpret_cast<NativeHandle>(static_cast<intptr_t>(fd) + 1); }
inline int handleFd(NativeHandle handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle) - 1); }
inline void closeFdHandle(NativeHandle handle) { close(handleFd(handle)); }
