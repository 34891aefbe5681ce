/*
 * Reads the state of X windows in the shapes the Windows-style window calls expect: client lists,
 * titles, class names, owning pids, styles, stacking neighbours and ping replies. Most reads go
 * through readProperty, which returns the items in a buffer freed by XFree and reports zero items
 * when the property is absent or has another type, so callers only test for empty. managerRunning
 * decides whether clientWindows reads the manager's list or the root's children, and windowStyle
 * and relatedWindow use that list to tell client windows from the rest. missesPing alone waits for
 * events: it selects them on the root and discards the queue when it is done.
 */
#include "window_info_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "x_windows_x11.h"

namespace {

// Lets a unique_ptr return Xlib's buffers (property data, child lists, class hint strings,
// protocol lists) to XFree on every return path.
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};
using XData = std::unique_ptr<unsigned char, XFreeDeleter>;

// With only_if_exists False, a name the server does not know yet is created, so the result is
// never None.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// A property's items (8-bit bytes or 32-bit values, which Xlib hands over
// as longs); empty when absent or of another type.
struct Property {
  XData data;
  // Number of items: bytes for format 8, longs for format 32.
  unsigned long count = 0;
};

// Reads from offset 0 without deleting, at most maxLongs 32-bit units; the rest of a longer
// property is left unread, so with the default an 8-bit property is cut at 4096 bytes.
Property readProperty(Display* display, Window window, Atom name, Atom type, long maxLongs = 1024) {
  Property property;
  Atom actualType = None;
  int format = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, maxLongs, False, type, &actualType, &format, &property.count,
                         &after, &data) != Success) {
    property.count = 0;
    return property;
  }
  property.data.reset(data);
  // On a type mismatch Xlib still reports the real type and may hand back a buffer; the count is
  // zeroed so callers see nothing, while the buffer is still freed.
  if (actualType != type) property.count = 0;
  return property;
}

std::vector<long> readLongs(Display* display, Window window, Atom name, Atom type) {
  const Property property = readProperty(display, window, name, type);
  // Format-32 items arrive as longs, so this is only right for 32-bit properties; the callers pass
  // window, cardinal, atom and WM_STATE types.
  const long* values = reinterpret_cast<const long*>(property.data.get());
  return property.count == 0 ? std::vector<long>() : std::vector<long>(values, values + property.count);
}

// A window manager is running when the root names a check window that
// names itself.
bool managerRunning(Display* display, Window root) {
  // A stale property left behind by a manager that has exited names a window without the matching
  // self-reference, so this check fails and the root's children are used instead.
  const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  const std::vector<long> fromRoot = readLongs(display, root, check, XA_WINDOW);
  if (fromRoot.empty()) return false;
  const std::vector<long> fromCheck = readLongs(display, static_cast<Window>(fromRoot[0]), check, XA_WINDOW);
  return !fromCheck.empty() && fromCheck[0] == fromRoot[0];
}

struct Tree {
  Window root = None;
  Window parent = None;
  std::vector<Window> children;  // bottom to top
  // False when XQueryTree failed; root and parent then stay None and children stays empty.
  bool ok = false;
};

Tree queryTree(Display* display, Window window) {
  Tree tree;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &tree.root, &tree.parent, &children, &count) == 0) return tree;
  // The list is copied into the vector and the Xlib buffer is freed when this scope ends.
  const XData owned(reinterpret_cast<unsigned char*>(children));
  tree.children.assign(children, children + count);
  tree.ok = true;
  return tree;
}

bool hasAtom(const std::vector<long>& atoms, Atom wanted) {
  return std::find(atoms.begin(), atoms.end(), static_cast<long>(wanted)) != atoms.end();
}

constexpr std::int64_t kWsChild = 0x40000000;
constexpr std::int64_t kWsMinimize = 0x20000000;
constexpr std::int64_t kWsVisible = 0x10000000;
constexpr std::int64_t kWsMaximize = 0x01000000;

// ICCCM IconicState, the first WM_STATE value of a window its manager has iconified.
constexpr long kIconicState = 3;

}  // namespace

// Without a manager `stacking` changes nothing: the root's children are returned bottom to top
// either way.
std::vector<Window> clientWindows(Display* display, bool stacking) {
  const Window root = DefaultRootWindow(display);
  if (managerRunning(display, root)) {
    const Atom list = atom(display, stacking ? "_NET_CLIENT_LIST_STACKING" : "_NET_CLIENT_LIST");
    const std::vector<long> ids = readLongs(display, root, list, XA_WINDOW);
    return std::vector<Window>(ids.begin(), ids.end());
  }
  return queryTree(display, root).children;
}

std::string windowTitle(Display* display, Window window) {
  const Property name = readProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"));
  // UTF8_STRING is format 8, so count is the byte length, and the bytes are copied without a
  // terminator.
  if (name.count > 0) return std::string(reinterpret_cast<const char*>(name.data.get()), name.count);
  XTextProperty text{};
  if (XGetWMName(display, window, &text) == 0) return {};
  const XData owned(text.value);
  char** list = nullptr;
  int count = 0;
  // Negative results are failures; a positive one counts characters that could not be converted
  // and is still accepted. Only the first string of the list is used.
  if (Xutf8TextPropertyToTextList(display, &text, &list, &count) < Success || list == nullptr) return {};
  std::string title = count > 0 ? list[0] : "";
  XFreeStringList(list);
  return title;
}

std::string windowClassName(Display* display, Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return {};
  // Both strings that XGetClassHint allocates are owned here, although only res_class is returned.
  const XData name(reinterpret_cast<unsigned char*>(hint.res_name));
  const XData className(reinterpret_cast<unsigned char*>(hint.res_class));
  return hint.res_class != nullptr ? hint.res_class : "";
}

std::uint32_t windowProcessId(Display* display, Window window) {
  // Asks the X-Resource extension which client owns the window id and requests only the pid of
  // that client.
  XResClientIdSpec pidQuery{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  int eventBase = 0;
  int errorBase = 0;
  if (XResQueryExtension(display, &eventBase, &errorBase) &&
      XResQueryClientIds(display, 1, &pidQuery, &count, &values) == Success) {
    pid_t pid = -1;
    // XResGetClientPid gives -1 for a value that carries no pid; the loop stops at the first value
    // that is not negative.
    for (long i = 0; i < count && pid < 0; ++i) pid = XResGetClientPid(&values[i]);
    // The reply is destroyed before returning; a pid of 0 or below falls through to _NET_WM_PID,
    // which the client sets on itself.
    XResClientIdsDestroy(count, values);
    if (pid > 0) return static_cast<std::uint32_t>(pid);
  }
  const std::vector<long> pid = readLongs(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL);
  return pid.empty() ? 0 : static_cast<std::uint32_t>(pid[0]);
}

Window transientFor(Display* display, Window window) {
  Window owner = None;
  return XGetTransientForHint(display, window, &owner) != 0 ? owner : None;
}

// Returns 0 when the attributes cannot be read. Example: a client reparented into a manager's
// frame has a parent other than the root, but it is in the client list, so it gets no WS_CHILD; a
// subwindow inside that client does get it.
std::int64_t windowStyle(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 0;
  const Atom wmState = atom(display, "WM_STATE");
  // WM_STATE uses its own atom as its type.
  const std::vector<long> state = readLongs(display, window, wmState, wmState);
  const bool iconic = !state.empty() && state[0] == kIconicState;
  const std::vector<long> netState = readLongs(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM);
  std::int64_t style = 0;
  // A minimized window keeps its visible style, as on Windows.
  if (attributes.map_state != IsUnmapped || iconic) style |= kWsVisible;
  if (iconic) style |= kWsMinimize;
  if (hasAtom(netState, atom(display, "_NET_WM_STATE_MAXIMIZED_VERT")) &&
      hasAtom(netState, atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ"))) {
    style |= kWsMaximize;
  }
  const Tree tree = queryTree(display, window);
  // A window directly under the root is never a child, even when no manager lists it.
  if (tree.ok && tree.parent != tree.root) {
    const std::vector<Window> clients = clientWindows(display, false);
    if (std::find(clients.begin(), clients.end(), window) == clients.end()) style |= kWsChild;
  }
  return style;
}

// Relations follow the GW_ numbering. siblings runs bottom to top, so with [A, B, C] and window B:
// first gives C, last gives A, next gives A (the one below), and prev gives C.
Window relatedWindow(Display* display, Window window, std::uint32_t relation) {
  enum : std::uint32_t { kFirst = 0, kLast = 1, kNext = 2, kPrev = 3, kOwner = 4, kChild = 5 };
  // Checked first, so an unknown id gives None instead of the answer for an empty list.
  if (!windowExists(display, window)) return None;
  if (relation == kOwner) return transientFor(display, window);
  if (relation == kChild) {
    const Tree tree = queryTree(display, window);
    return tree.children.empty() ? None : tree.children.back();
  }
  // Any number above 5 lands here too.
  if (relation > kPrev) return None;
  // Siblings from the bottom: the client windows for a client window, else
  // the parent's children.
  std::vector<Window> siblings = clientWindows(display, true);
  // For a window in no client list, its own parent's children are used; if the window is not in
  // that list either, the search at the next step fails and None is returned.
  if (std::find(siblings.begin(), siblings.end(), window) == siblings.end()) {
    const Tree tree = queryTree(display, window);
    siblings = queryTree(display, tree.parent).children;
  }
  const auto at = std::find(siblings.begin(), siblings.end(), window);
  if (at == siblings.end()) return None;
  switch (relation) {
    case kFirst: return siblings.back();
    case kLast: return siblings.front();
    case kNext: return at == siblings.begin() ? None : *(at - 1);  // the one below
    default: return at + 1 == siblings.end() ? None : *(at + 1);    // the one above
  }
}

// A window whose WM_PROTOCOLS does not list _NET_WM_PING never counts as missing a ping.
bool missesPing(Display* display, Window window) {
  const Atom protocols = atom(display, "WM_PROTOCOLS");
  const Atom ping = atom(display, "_NET_WM_PING");
  Atom* supported = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &supported, &count) == 0) return false;
  const XData owned(reinterpret_cast<unsigned char*>(supported));
  if (std::find(supported, supported + count, ping) == supported + count) return false;

  // The answer comes back to the root window.
  const Window root = DefaultRootWindow(display);
  // Selected before sending, so that a quick reply is not lost. A client answers a ping by sending
  // it back to the root.
  XSelectInput(display, root, SubstructureNotifyMask);
  // Every ping gets a new stamp, so a late reply to an earlier ping does not match this one.
  static long serial = 0;
  const long stamp = ++serial;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  // The reply must echo all three values (protocol, stamp, window) to count as an answer.
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display, window, False, NoEventMask, &event);
  // Without the flush the ping could stay in Xlib's output buffer for the whole wait.
  XFlush(display);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kPingWaitMs);
  bool answered = false;
  while (!answered) {
    // Events that do not match are consumed and dropped.
    while (!answered && XPending(display) > 0) {
      XEvent reply;
      XNextEvent(display, &reply);
      answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                 reply.xclient.data.l[0] == static_cast<long>(ping) && reply.xclient.data.l[1] == stamp &&
                 reply.xclient.data.l[2] == static_cast<long>(window);
    }
    // The remaining time is measured again on each turn, so the total wait stays within
    // kPingWaitMs; poll wakes early when the connection has data.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (answered || left <= 0) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }
  XSelectInput(display, root, NoEventMask);
  // Discarding the queue keeps root notifications and late replies away from later calls on this
  // connection.
  XSync(display, True);  // nothing else was asked for
  return !answered;
}
