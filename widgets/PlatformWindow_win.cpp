#include "PlatformWindow.h"

#include <QTimer>

#include <windows.h>

namespace PlatformWindow {

// Windows keeps a tool window (WS_EX_TOOLWINDOW) out of the task bar and gives its caption a
// close button alone; the system menu is what shows that button. The flags carry all of that.
Qt::WindowFlags flagsFor(WindowKind kind, Qt::WindowFlags made)
{
    constexpr Qt::WindowFlags toolWithClose = Qt::Tool | Qt::CustomizeWindowHint |
                                              Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                              Qt::WindowCloseButtonHint;
    switch (kind) {
    case WindowKind::Ordinary:
        return made;
    case WindowKind::FixedOutOfTaskBar:
        // A thin dialog frame that cannot be dragged to another size, no minimize or maximize.
        return toolWithClose | Qt::MSWindowsFixedSizeDialogHint;
    case WindowKind::MaximizedOutOfTaskBar:
        // Sizable and maximizable (a double click on the caption restores it); Windows, unlike
        // X11 window managers, maximizes a tool window as any other.
        return toolWithClose | Qt::WindowMaximizeButtonHint;
    }
    return made;
}

// Qt shows a tool window without activating it (SW_SHOWNOACTIVATE), and that way of showing
// leaves out a maximized state asked for before the window showed: it would open at its normal
// size. Once it is on screen, it is maximized as asked.
void beforeShow(QWidget *window, WindowKind kind)
{
    if (kind != WindowKind::MaximizedOutOfTaskBar || !(window->windowState() & Qt::WindowMaximized))
        return;
    QTimer::singleShot(0, window, [window] {
        const auto hwnd = reinterpret_cast<HWND>(window->winId());
        if (window->isVisible() && !IsZoomed(hwnd) && !IsIconic(hwnd))
            ShowWindow(hwnd, SW_MAXIMIZE);
    });
}

} // namespace PlatformWindow
