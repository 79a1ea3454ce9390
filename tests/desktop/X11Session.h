#pragma once

#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A virtual X server with a real window manager (openbox) on a display of its own, and the X
// tools that look at it (xprop, xwininfo, xdotool, import).
class X11Session
{
public:
    X11Session();
    ~X11Session();
    X11Session(const X11Session &) = delete;
    X11Session &operator=(const X11Session &) = delete;

    // Starts Xvfb on a free display, then the window manager; true once both answer.
    bool start(int timeoutMs = 30000);
    QString display() const { return m_display; }
    // What went wrong in start().
    QString failure() const { return m_failure; }

    // An environment for programs shown on this display.
    QProcessEnvironment environment() const;

    // Runs an X tool to its end; its standard output, trimmed.
    QString run(const QString &tool, const QStringList &arguments, int timeoutMs = 5000);

    // The visible windows with a caption that matches the expression: those of one process, or
    // all on the display when processId is 0.
    QStringList windows(qint64 processId, const QString &captionExpression = QStringLiteral("."));
    // A property as xprop prints it after the '=' ("" when the window has none).
    QString property(const QString &window, const QString &name);
    // The client area on the screen.
    QRect clientArea(const QString &window);
    // The window the window manager holds active.
    QString activeWindow();
    // Types keys as a user would (xdotool key names), to the window that has the keyboard.
    void keys(const QStringList &keys);
    // Clicks a mouse button (1 left, 2 middle, 3 right) at a point on the screen; with
    // releaseAt, presses it there and releases it at the other point.
    void click(const QPoint &at, int button, const QPoint &releaseAt = {});
    // Saves a picture of a window.
    bool screenshot(const QString &window, const QString &path);

private:
    // Starts openbox on the display and waits until it manages windows; replacing, it takes
    // over from a window manager that may still hold the screen.
    bool startWindowManager(int timeoutMs, bool replacing);
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_failure;
};

// Waits until the condition holds, looking every 25 ms; false when it did not within the time.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);
