/*
 * Keeps X errors from ending the process. openXConnection installs an exit handler that only marks
 * the connection lost. XErrorScope swaps in a counting error handler and a silent I/O handler for
 * its lifetime. It syncs with the server so that errors from its own requests are counted before
 * they are checked and before the previous handlers come back.
 */
#include "x_display_x11.h"

namespace {

// Only ever grows; each scope keeps its own snapshot and compares against it rather than resetting
// the count.
unsigned long errorCount = 0;

int countError(Display*, XErrorEvent*) {
  ++errorCount;
  return 0;
}

// Xlib calls the exit handler next, which marks the connection lost.
int quietIoError(Display*) { return 0; }

void markLost(Display*, void* data) { static_cast<XConnection*>(data)->lost = true; }

}  // namespace

void XConnectionCloser::operator()(XConnection* connection) const {
  if (connection->display != nullptr) XCloseDisplay(connection->display);
  delete connection;
}

XConnectionPtr openXConnection() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  XConnectionPtr connection(new XConnection{display, false});
  XSetIOErrorExitHandler(display, markLost, connection.get());
  return connection;
}

XErrorScope::XErrorScope(Display* display)
    : display(display),
      previousHandler(XSetErrorHandler(countError)),
      previousIoHandler(XSetIOErrorHandler(quietIoError)),
      errorsAtCheck(errorCount) {}

XErrorScope::~XErrorScope() {
  XSync(display, False);
  XSetErrorHandler(previousHandler);
  XSetIOErrorHandler(previousIoHandler);
}

bool XErrorScope::failedSinceLastCheck() {
  XSync(display, False);
  const bool failed = errorCount != errorsAtCheck;
  errorsAtCheck = errorCount;
  return failed;
}
