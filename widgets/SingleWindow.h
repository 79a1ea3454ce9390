#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// The program's windows other than the main one exist at most once each: showing one that is
// not loaded loads it, showing one that is loaded brings it forward. Closing unloads it.

// Sets up a new top-level window the program's way: it is deleted when closed, carries the
// given object name and caption, the program's icon and the default font.
void setUpWindow(QWidget *window, const QString &name, const QString &caption);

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
