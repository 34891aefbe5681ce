// A small X client for the Linux tests. Arguments are window titles
// (UTF-8), after two optional settings: --class <WM_CLASS class> (default
// "Fixture") and --hidden-title <title of hiddenParent>. It opens one
// top-level window per title and these others:
//   legacy        title only in WM_NAME, no _NET_WM_PID
//   transient     transient for the first titled window
//   hiddenParent  never mapped; holds the mapped window "child"
//   unresponsive  takes part in _NET_WM_PING but never answers
//   destroyed     destroyed at once, so its id names no window
// It prints "pid=<pid>", one "<name>=<decimal id>" line per window and
// "ready" once every mapped top-level window is viewable, then answers
// pings until its standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

Display* display = nullptr;
std::string windowClass = "Fixture";

Atom atom(const char* name) { return XInternAtom(display, name, False); }

Window makeWindow(Window parent, const std::string& title, bool netName, bool withPid, bool ping) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(display, parent, 10, 10, 200, 100, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWEventMask, &attributes);
  XStoreName(display, window, title.c_str());
  if (netName) {
    XChangeProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  }
  XClassHint hint{const_cast<char*>("x11_fixture"), windowClass.data()};
  XSetClassHint(display, window, &hint);
  if (withPid) {
    const long pid = getpid();
    XChangeProperty(display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  std::vector<Atom> protocols{atom("WM_DELETE_WINDOW")};
  if (ping) protocols.push_back(atom("_NET_WM_PING"));
  XSetWMProtocols(display, window, protocols.data(), static_cast<int>(protocols.size()));
  return window;
}

bool viewable(Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

}  // namespace

int main(int argc, char* argv[]) {
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const Window root = DefaultRootWindow(display);
  std::string hiddenTitle = "Hidden parent";
  int firstTitle = 1;
  for (; firstTitle + 1 < argc; firstTitle += 2) {
    if (std::strcmp(argv[firstTitle], "--class") == 0) windowClass = argv[firstTitle + 1];
    else if (std::strcmp(argv[firstTitle], "--hidden-title") == 0) hiddenTitle = argv[firstTitle + 1];
    else break;
  }
  std::vector<std::pair<std::string, Window>> windows;
  std::vector<Window> mapped;
  for (int i = firstTitle; i < argc; ++i) {
    windows.emplace_back(argv[i], makeWindow(root, argv[i], true, true, true));
    mapped.push_back(windows.back().second);
  }
  const Window first = windows.empty() ? root : windows.front().second;

  const Window legacy = makeWindow(root, "Legacy", false, false, true);
  windows.emplace_back("legacy", legacy);
  mapped.push_back(legacy);
  const Window transient = makeWindow(root, "Transient", true, true, true);
  XSetTransientForHint(display, transient, first);
  windows.emplace_back("transient", transient);
  mapped.push_back(transient);
  const Window hiddenParent = makeWindow(root, hiddenTitle, true, true, true);
  windows.emplace_back("hiddenParent", hiddenParent);
  const Window child = makeWindow(hiddenParent, "Child", true, true, false);
  XMapWindow(display, child);
  windows.emplace_back("child", child);
  const Window unresponsive = makeWindow(root, "Unresponsive", true, true, true);
  windows.emplace_back("unresponsive", unresponsive);
  mapped.push_back(unresponsive);
  const Window destroyed = makeWindow(root, "Destroyed", true, true, true);
  XDestroyWindow(display, destroyed);
  windows.emplace_back("destroyed", destroyed);

  for (const Window window : mapped) XMapWindow(display, window);
  XSync(display, False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (const Window window : mapped) {
    while (!viewable(window) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::printf("pid=%d\n", static_cast<int>(getpid()));
  for (const auto& [name, window] : windows) std::printf("%s=%lu\n", name.c_str(), window);
  std::printf("ready\n");
  std::fflush(stdout);

  const Atom protocolsAtom = atom("WM_PROTOCOLS");
  const Atom pingAtom = atom("_NET_WM_PING");
  pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == protocolsAtom &&
          static_cast<Atom>(event.xclient.data.l[0]) == pingAtom && event.xclient.window != unresponsive) {
        // The answer goes back to the root with the root as its window.
        event.xclient.window = root;
        XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        XFlush(display);
      }
    }
    if (poll(watched, 2, -1) < 0) continue;
    if (watched[1].revents != 0) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
