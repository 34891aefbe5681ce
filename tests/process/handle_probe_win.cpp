// handle_probe <handle text>: exits with the id of the process that the
// handle value names in this process, or 0 when it names no process handle
// here. Shows whether a parent's handle was inherited.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 0;
  const auto value = std::wcstoull(argv[1], nullptr, 16);
  return static_cast<int>(GetProcessId(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value))));
}
