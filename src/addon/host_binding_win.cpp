// Binds an addon's Node-API imports to the executable that hosts it.
//
// The imports name "node.exe" and are delay-loaded (see
// cmake/NodeAddon.cmake). A desktop host embeds Node under a name of its
// own, so before the loader would look for a file called node.exe we hand
// it the host executable's module instead. Both addons compile this file.
#include <windows.h>
#include <delayimp.h>
#include <string.h>

namespace {

FARPROC WINAPI hostBindingHook(unsigned notification, PDelayLoadInfo info) {
  if (notification == dliNotePreLoadLibrary && info != nullptr && info->szDll != nullptr &&
      _stricmp(info->szDll, "node.exe") == 0) {
    return reinterpret_cast<FARPROC>(GetModuleHandleA(nullptr));
  }
  return nullptr;
}

}  // namespace

// Declared with C linkage by <delayimp.h>; the delay-load helper reads it.
PfnDliHook __pfnDliNotifyHook2 = hostBindingHook;
