#pragma once

#include <QWidget>

#include "SingleWindow.h"

// What a window of each kind asks of the system, one file per platform: on Linux the flags and,
// on X11, the window manager's hints written through xcb (PlatformWindow_x11.cpp); on Windows
// the system's own window styles, reached through Qt's flags, and the maximize that Qt leaves
// out when it shows a tool window (PlatformWindow_win.cpp).
namespace PlatformWindow {

// The flags a window of this kind is made with; Ordinary windows keep those they were made with.
Qt::WindowFlags flagsFor(WindowKind kind, Qt::WindowFlags made);

// The window's native window is made and about to be shown (again, when the toolkit made it
// anew): whatever must reach the window manager before it maps the window.
void beforeShow(QWidget *window, WindowKind kind);

} // namespace PlatformWindow
