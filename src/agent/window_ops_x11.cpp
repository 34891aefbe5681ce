#include "platform_linux.h"
#include "server_platform.h"
#include "x_display_x11.h"
#include "x_windows_x11.h"

namespace {

// One connection for the agent's run, opened at the first window call and
// opened again after a loss. Null when no X server can be reached, and
// then every window is unknown.
Display* agentDisplay() {
  static XConnectionPtr connection;
  if (connection && connection->lost) connection.reset();
  if (!connection) connection = openXConnection();
  return connection ? connection->display : nullptr;
}

template <typename Call>
auto onWindow(uint64_t window, Call call) {
  Display* display = agentDisplay();
  using Result = decltype(call(display, Window{}));
  // X ids are 29 bits; a larger value names no window.
  if (display == nullptr || window > 0xFFFFFFFFu) return Result();
  XErrorScope errors(display);
  return call(display, static_cast<Window>(window));
}

}  // namespace

// A map that a window manager takes is waited for inside the show itself
// (at most kMapWaitMs), so the window's own state is current afterwards.
WindowOps x11WindowOps() {
  const ServerOps clock = platformServerOps();
  return WindowOps{
      [](uint64_t window) { return onWindow(window, windowExists); },
      [](uint64_t window, int command) {
        onWindow(window, [command](Display* display, Window target) {
          applyShowCommand(display, target, command);
        });
      },
      [](uint64_t window) { return onWindow(window, windowMapped); },
      [](uint64_t window) { return onWindow(window, windowViewable); },
      clock.tickCount,
      clock.sleep,
  };
}
