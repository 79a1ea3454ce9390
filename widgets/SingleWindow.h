#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QPushButton;

// The program's windows other than the main one exist at most once each: showing one that is
// not loaded loads it, showing one that is loaded brings it forward. Closing unloads it.

// How a window presents itself to the window manager.
enum class WindowKind
{
    // Sizable, with minimize and maximize buttons, in the task bar.
    Ordinary,
    // A tool window with only a close button: it cannot be resized or maximized, nor
    // minimized or moved where the window manager heeds the Motif hints' functions, and it
    // stays out of the task bar. (Openbox draws its minimize and maximize buttons on every
    // framed window whatever it asks; the maximize button then does nothing.)
    FixedOutOfTaskBar,
    // Sizable and opened maximized, out of the task bar. An ordinary window that asks to be
    // left out, rather than a tool window: window managers do not maximize tool windows.
    MaximizedOutOfTaskBar,
};

// Sets up a new top-level window the program's way: it is deleted when closed, carries the
// given object name and caption, the program's icon and the default font, presents itself as
// `kind` says, and Enter, like Space, presses whichever of its buttons has the focus.
void setUpWindow(QWidget *window, const QString &name, const QString &caption,
                 WindowKind kind = WindowKind::Ordinary);

// Places a top-level window so that its client area, whatever frame the window manager draws
// around it, covers `clientArea` (in pixels, on the screen).
void placeClientArea(QWidget *window, const QRect &clientArea);

// Enter presses `button` wherever the focus is in its window, unless the focus is on another
// button, which Enter then presses itself.
void setDefaultButton(QPushButton *button);

// Escape closes the window.
void closeOnEscape(QWidget *window);

// Shows a window and brings it in front of the others, a minimized one included.
void bringForward(QWidget *window);

// Shows the one window held in `loaded`, loading it with `load()` first when there is none.
template <typename Window, typename Load>
Window *showSingleWindow(QPointer<Window> &loaded, Load load)
{
    if (!loaded)
        loaded = load();
    bringForward(loaded);
    return loaded;
}
