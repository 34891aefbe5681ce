#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

// What window_bridge reads of X windows. Calls on an id the server does
// not know give the empty answer, inside the caller's XErrorScope.

// The client windows: those a window manager lists in _NET_CLIENT_LIST
// (the ones carrying WM_STATE), or without a manager the root's children.
// With `stacking`, in stacking order from the bottom.
std::vector<Window> clientWindows(Display* display, bool stacking);

// _NET_WM_NAME, else WM_NAME, as UTF-8 (not yet cut to size).
std::string windowTitle(Display* display, Window window);

// The class part of WM_CLASS.
std::string windowClassName(Display* display, Window window);

// The pid of the client that made the window, as the server knows it
// (XRes), else _NET_WM_PID; 0 when neither tells.
std::uint32_t windowProcessId(Display* display, Window window);

// WM_TRANSIENT_FOR; None when not set.
Window transientFor(Display* display, Window window);

// GetWindowLongPtr(GWL_STYLE) built from the window's state: WS_VISIBLE,
// WS_MINIMIZE, WS_MAXIMIZE and WS_CHILD.
std::int64_t windowStyle(Display* display, Window window);

// GetWindow: GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV follow
// the stacking order (top first), GW_OWNER is WM_TRANSIENT_FOR, GW_CHILD
// the topmost child. None for the rest and where there is none.
Window relatedWindow(Display* display, Window window, std::uint32_t relation);

// How long a window that takes part in _NET_WM_PING has to answer.
constexpr int kPingWaitMs = 500;

// The window takes part in _NET_WM_PING and did not answer one in time.
bool missesPing(Display* display, Window window);
