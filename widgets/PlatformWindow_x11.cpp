#include "PlatformWindow.h"

#include "X11Window.h"

namespace PlatformWindow {

Qt::WindowFlags flagsFor(WindowKind kind, Qt::WindowFlags made)
{
    switch (kind) {
    case WindowKind::Ordinary:
        return made;
    case WindowKind::FixedOutOfTaskBar:
        // A tool window stays out of the task bar on every platform, and window managers
        // offer it fewer of the things it must not do (no full screen).
        return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    case WindowKind::MaximizedOutOfTaskBar:
        // Where the window manager cannot be asked, opening maximized comes first: tool
        // windows are not maximized.
        return Qt::Window;
    }
    return made;
}

void beforeShow(QWidget *window, WindowKind kind)
{
    if (!X11Window::available() || kind == WindowKind::Ordinary)
        return;
    const WId id = window->winId();
    X11Window::addStateBeforeMap(id, "_NET_WM_STATE_SKIP_TASKBAR");
    if (kind == WindowKind::FixedOutOfTaskBar)
        X11Window::allowOnlyClosing(id);
    // A window made anew would otherwise lose its maximized state to the new one.
    if (window->windowState() & Qt::WindowMaximized) {
        X11Window::addStateBeforeMap(id, "_NET_WM_STATE_MAXIMIZED_VERT");
        X11Window::addStateBeforeMap(id, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }
}

} // namespace PlatformWindow
