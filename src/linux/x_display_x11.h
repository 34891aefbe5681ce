#pragma once
#include <X11/Xlib.h>

#include <memory>

// One connection to the X server named by $DISPLAY. A lost connection
// never ends the process: the connection is marked lost and every later
// call on it fails.
struct XConnection {
  Display* display = nullptr;
  bool lost = false;
};

struct XConnectionCloser {
  void operator()(XConnection* connection) const;
};
using XConnectionPtr = std::unique_ptr<XConnection, XConnectionCloser>;

// Null when there is no X server to reach.
XConnectionPtr openXConnection();

// While alive, X protocol errors are counted instead of reaching the default
// handler, which would end the process; and a broken connection is not
// reported on standard error. The previous handlers come back at the end,
// after the server has answered every request made meanwhile.
struct XErrorScope {
  explicit XErrorScope(Display* display);
  ~XErrorScope();
  XErrorScope(const XErrorScope&) = delete;
  XErrorScope& operator=(const XErrorScope&) = delete;

  // True when a request made since the scope began (or since the last
  // call) failed; waits for the server to answer them first.
  bool failedSinceLastCheck();

  Display* display;
  XErrorHandler previousHandler;
  XIOErrorHandler previousIoHandler;
  unsigned long errorsAtCheck;
};
