// The bare Xlib loop that enumWindows is measured against: the same
// requests per window (name, class, client pid), the strings copied out,
// nothing handed to JavaScript. Prints the mean microseconds of one
// enumeration over the given count.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Windows named in the root's _NET_CLIENT_LIST, read as up to 4096 32-bit items of type WINDOW.
std::vector<Window> clients(Display* display, Window root, Atom list) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::vector<Window> windows;
  if (XGetWindowProperty(display, root, list, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success && data != nullptr) {
    // Xlib returns 32-bit format items as longs, so the data are read as longs, with count giving
    // how many.
    const long* ids = reinterpret_cast<const long*>(data);
    windows.assign(ids, ids + count);
    XFree(data);
  }
  // When the list is absent or empty, the root's direct children are used instead.
  if (windows.empty()) {
    Window rootOut, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, root, &rootOut, &parent, &children, &n) != 0 && children != nullptr) {
      windows.assign(children, children + n);
      XFree(children);
    }
  }
  return windows;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  // A handler that returns 0 lets errors pass, such as one caused by a window closing between
  // listing and query, instead of the default handler ending the process.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window root = DefaultRootWindow(display);
  const Atom list = XInternAtom(display, "_NET_CLIENT_LIST", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // Sums lengths and pids so that every result is used and printed.
  size_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < rounds; ++round) {
    // The list is fetched again each round, so listing counts toward the measured time.
    for (const Window window : clients(display, root, list)) {
      Atom type;
      int format;
      unsigned long count = 0, after;
      unsigned char* data = nullptr;
      std::string title;
      // Asks for up to 1024 32-bit units of the name as UTF8_STRING; count is then the number of
      // bytes copied into title.
      if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                             &data) == Success && data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
      }
      XClassHint hint{};
      std::string className;
      if (XGetClassHint(display, window, &hint) != 0) {
        className = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      // Asks the X-Resource extension for the pid of the client owning the window; pid stays 0
      // when no value comes back.
      XResClientIdSpec pidQuery{window, XRES_CLIENT_ID_PID_MASK};
      long n = 0;
      XResClientIdValue* values = nullptr;
      pid_t pid = 0;
      if (XResQueryClientIds(display, 1, &pidQuery, &n, &values) == Success) {
        if (n > 0) pid = XResGetClientPid(&values[0]);
        XResClientIdsDestroy(n, values);
      }
      sink += title.size() + className.size() + static_cast<size_t>(pid);
    }
  }
  // Mean per round: e.g. 100 rounds in 250 ms gives 2500.0 microseconds.
  const double micros =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
  std::printf("%.1f %zu\n", micros, sink);
  XCloseDisplay(display);
  return 0;
}
