// A process to act on: it only waits, and leaves by itself after two
// minutes so that nothing outlives a failed test run for long.
#include <windows.h>

int wmain() {
  Sleep(120000);
  return 0;
}
