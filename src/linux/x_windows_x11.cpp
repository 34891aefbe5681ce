/*
 * Carries out ShowWindow commands on X windows. applyShowCommand picks withdraw, iconify, maximize
 * or map. Each operation first asks XGetWindowAttributes about the window and does nothing when it
 * is unknown, and each state change ends with XSync so the server has handled it before return.
 * Under a window manager a map completes later, so mapWindow polls until the window is viewable or
 * the deadline passes.
 */
#include "x_windows_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace {

bool attributesOf(Display* display, Window window, XWindowAttributes* attributes) {
  // None is refused without a round trip to the server; XGetWindowAttributes returns 0 for a
  // window the server does not know.
  return window != None && XGetWindowAttributes(display, window, attributes) != 0;
}

// The number of the window's screen; -1 when the window is unknown.
int screenOf(Display* display, Window window) {
  XWindowAttributes attributes;
  return attributesOf(display, window, &attributes) ? XScreenNumberOfScreen(attributes.screen) : -1;
}

// A map request on a window whose parent redirects them goes to the window
// manager, which maps it (and its frame) later.
bool mapIsRedirected(Display* display, Window window) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  // A failed query, as for an unknown window, counts as not redirected, so the caller maps without
  // waiting.
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return false;
  if (children != nullptr) XFree(children);
  XWindowAttributes attributes;
  // The parent's all_event_masks is the union of every client's selections on it, so this also
  // sees a window manager's redirect.
  return attributesOf(display, parent, &attributes) &&
         (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

void waitUntilViewable(Display* display, Window window) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kMapWaitMs);
  // Polls every 5 ms; with kMapWaitMs at 1000 that is about 200 checks at most, and a window that
  // never becomes viewable just returns at the deadline.
  while (!windowViewable(display, window) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void sendToRoot(Display* display, Window root, XEvent& event) {
  // Both substructure masks make the root deliver the message to a window manager, as EWMH
  // requests expect.
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

bool windowExists(Display* display, Window window) {
  XWindowAttributes attributes;
  return attributesOf(display, window, &attributes);
}

bool windowMapped(Display* display, Window window) {
  XWindowAttributes attributes;
  return attributesOf(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

bool windowViewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return attributesOf(display, window, &attributes) && attributes.map_state == IsViewable;
}

void withdrawWindow(Display* display, Window window) {
  const int screen = screenOf(display, window);
  if (screen < 0) return;
  XWithdrawWindow(display, window, screen);
  XSync(display, False);
}

void mapWindow(Display* display, Window window) {
  // An already viewable window gets no request, so showing it never waits.
  if (windowViewable(display, window)) return;
  // Asked before the map request, because the answer decides whether to wait for the window
  // manager afterwards.
  const bool redirected = mapIsRedirected(display, window);
  XMapWindow(display, window);
  XSync(display, False);
  if (redirected) waitUntilViewable(display, window);
}

void iconifyWindow(Display* display, Window window) {
  const int screen = screenOf(display, window);
  if (screen < 0) return;
  XIconifyWindow(display, window, screen);
  XSync(display, False);
}

void maximizeWindow(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!attributesOf(display, window, &attributes)) return;
  // only_if_exists is False, so these atoms are created on a server that lacks them.
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom maximized[2] = {XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                       XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  if (attributes.map_state == IsUnmapped) {
    // Not managed yet: the manager reads the state when the window maps.
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(maximized), 2);
  } else {
    // A mapped window is under the manager's control, so the change is requested through a
    // _NET_WM_STATE client message carrying both atoms.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(maximized[0]);
    event.xclient.data.l[2] = static_cast<long>(maximized[1]);
    event.xclient.data.l[3] = 1;  // a normal application
    sendToRoot(display, attributes.root, event);
  }
  // Mapping after setting the state makes an unmapped window appear maximized and brings a window
  // back from iconic state.
  mapWindow(display, window);
}

void applyShowCommand(Display* display, Window window, int command) {
  switch (command) {
    case 0:  // SW_HIDE
      withdrawWindow(display, window);
      break;
    case 2:   // SW_SHOWMINIMIZED
    case 6:   // SW_MINIMIZE
    case 7:   // SW_SHOWMINNOACTIVE
    case 11:  // SW_FORCEMINIMIZE
      iconifyWindow(display, window);
      break;
    case 3:  // SW_MAXIMIZE
      maximizeWindow(display, window);
      break;
    case 1:   // SW_SHOWNORMAL
    case 4:   // SW_SHOWNOACTIVATE
    case 5:   // SW_SHOW
    case 8:   // SW_SHOWNA
    case 9:   // SW_RESTORE
    case 10:  // SW_SHOWDEFAULT
      mapWindow(display, window);
      break;
    // Unknown command numbers, negative ones included, change nothing.
    default:
      break;
  }
}
