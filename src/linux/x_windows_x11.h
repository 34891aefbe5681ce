#pragma once
#include <X11/Xlib.h>

// Window calls shared by the agent and window_bridge. A window is an X
// window id; calls on an id the server does not know fail quietly, inside
// the caller's XErrorScope.

// How long a show waits for a window manager to map the window.
constexpr int kMapWaitMs = 1000;

// The server knows the window.
bool windowExists(Display* display, Window window);

// The window itself is mapped, whatever its ancestors are.
bool windowMapped(Display* display, Window window);

// The window and all its ancestors are mapped.
bool windowViewable(Display* display, Window window);

// Withdraws the window the ICCCM way: unmapped, and a synthetic UnmapNotify
// to the root so that a window manager drops it from its lists.
void withdrawWindow(Display* display, Window window);

// Maps the window (out of iconic state, where a window manager holds it).
// When a window manager takes the map request, waits until the window is
// viewable, at most kMapWaitMs.
void mapWindow(Display* display, Window window);

// Asks the window manager for iconic state.
void iconifyWindow(Display* display, Window window);

// Maps the window maximized (_NET_WM_STATE, both directions).
void maximizeWindow(Display* display, Window window);

// A ShowWindow command: 0 withdraws; 2, 6, 7 and 11 iconify; 3 maximizes;
// the other show commands (1, 4, 5, 8, 9, 10) map. Others do nothing.
void applyShowCommand(Display* display, Window window, int command);
