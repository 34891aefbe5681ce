#pragma once
#include "agent_platform.h"

// The agent's calls on Linux: windows on the X server named by $DISPLAY,
// processes through pidfds, the autostart entry as a desktop file.
WindowOps x11WindowOps();
ProcessOps linuxProcessOps();
RegistryOps linuxAutostartOps();
