#pragma once
// libpulse objects in holders that give them back exactly once, and the
// bounded, synchronous run of a main loop on the calling thread.
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <chrono>
#include <functional>
#include <memory>

struct MainloopRelease {
  void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
using MainloopHolder = std::unique_ptr<pa_mainloop, MainloopRelease>;

// Disconnects before the last reference goes, so that the socket closes now
// and no callback of this context can run later.
struct ContextRelease {
  void operator()(pa_context* context) const {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};
using ContextHolder = std::unique_ptr<pa_context, ContextRelease>;

// An operation still running when its holder goes is cancelled first: its
// callback points into the caller's frame and must never run afterwards.
struct OperationRelease {
  void operator()(pa_operation* operation) const {
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
};
using OperationHolder = std::unique_ptr<pa_operation, OperationRelease>;

using Deadline = std::chrono::steady_clock::time_point;

// How long one call may wait on the sound server in all.
inline constexpr std::chrono::milliseconds kServerWaitLimit{2000};

inline Deadline deadlineFromNow() { return std::chrono::steady_clock::now() + kServerWaitLimit; }

// Iterates loop until done() holds; false when the deadline passes first or
// the loop fails.
bool runLoopUntil(pa_mainloop* loop, Deadline deadline, const std::function<bool()>& done);

// Runs loop until operation has ended (finished or cancelled); false when
// the operation is null or the wait is cut short.
bool waitForOperation(pa_mainloop* loop, pa_operation* operation, Deadline deadline);
