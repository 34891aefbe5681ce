#include "agent_platform.h"

#include <unistd.h>

// No window system, no process control and no registry here: every window
// is unknown, every open is refused, the Run key cannot be opened.
const AgentPlatform& systemPlatform() {
  static const AgentPlatform platform{
      WindowOps{
          [](uint64_t) { return false; },
          [](uint64_t, int) {},
          [](uint64_t) { return false; },
          [](uint64_t) { return false; },
          [] { return 0u; },
          [](uint32_t) {},
      },
      ProcessOps{
          [](uint32_t, uint32_t) -> NativeHandle { return nullptr; },
          [](NativeHandle, uint32_t) { return false; },
          [](NativeHandle, uint32_t) { return false; },
          [](NativeHandle) {},
          [] { return static_cast<uint32_t>(getpid()); },
      },
      RegistryOps{
          [](NativeHandle*) -> long { return 1; },  // ERROR_INVALID_FUNCTION
          [](NativeHandle, const std::string&, const std::string&) -> long { return 1; },
          [](NativeHandle, const std::string&) -> long { return 1; },
          [](NativeHandle) {},
          nullptr,  // the Run key's form of the command line
      },
  };
  return platform;
}
