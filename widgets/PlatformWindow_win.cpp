#include "PlatformWindow.h"

namespace PlatformWindow {

// Windows keeps a tool window (WS_EX_TOOLWINDOW) out of the task bar and gives its caption a
// close button alone; the system menu is what shows that button. Everything reaches the system
// through the flags: there is nothing to add before the window shows.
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

void beforeShow(QWidget *, WindowKind) {}

} // namespace PlatformWindow
