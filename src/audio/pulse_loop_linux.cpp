/*
 * Drives a libpulse main loop by hand on the calling thread, one prepare, poll and dispatch round
 * at a time, until a condition holds, the deadline passes or a step fails.
 */
#include "pulse_loop_linux.h"

#include <climits>

bool runLoopUntil(pa_mainloop* loop, Deadline deadline, const std::function<bool()>& done) {
  using std::chrono::microseconds;
  while (!done()) {
    const auto left = std::chrono::duration_cast<microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The poll timeout is the time left in microseconds, capped at INT_MAX; 1.5 s left gives
    // 1500000.
    const int timeout = left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
    if (pa_mainloop_prepare(loop, timeout) < 0) return false;
    if (pa_mainloop_poll(loop) < 0) return false;
    if (pa_mainloop_dispatch(loop) < 0) return false;
  }
  return true;
}

bool waitForOperation(pa_mainloop* loop, pa_operation* operation, Deadline deadline) {
  if (operation == nullptr) return false;
  return runLoopUntil(loop, deadline, [operation] {
    return pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
  });
}
