// action_agent entry point.
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace {

// Per-monitor DPI awareness, looked up at run time so that the agent also
// starts where these functions do not exist. Failures are ignored.
void becomeDpiAware() {
  if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    if (auto set = reinterpret_cast<SetContextFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
      set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // PER_MONITOR_AWARE_V2
    }
    FreeLibrary(user32);
  }
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    using SetAwarenessFn = HRESULT(WINAPI*)(int);
    if (auto set = reinterpret_cast<SetAwarenessFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")))) {
      set(2);  // PROCESS_PER_MONITOR_DPI_AWARE
    }
    FreeLibrary(shcore);
  }
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  becomeDpiAware();
  std::vector<std::u16string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  return runAgent(args);
}
