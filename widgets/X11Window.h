#pragma once

#include <QWidget>

// Hints to an X11 window manager that the toolkit has no call for, written through the
// platform's native interface. Built for Linux only; without an X server (Wayland, offscreen)
// they do nothing.
namespace X11Window {

// Whether the program runs on an X server.
bool available();

// Adds a state (an EWMH _NET_WM_STATE_* atom's name) to a window that is not mapped yet, keeping
// those already there; the window manager applies it when it maps the window.
void addStateBeforeMap(WId window, const char *state);

// Motif hints with the close function alone: no moving, resizing, minimizing or maximizing, and
// a border and title bar without their buttons.
void allowOnlyClosing(WId window);

} // namespace X11Window
