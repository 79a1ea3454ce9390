#include "SingleWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>

#include "Appearance.h"
#include "PlatformWindow.h"

namespace {

// What a window does besides its own handlers: the window manager's hints, written each time
// the window is about to be mapped, and the keys that press its buttons or close it.
class WindowBehaviour : public QObject
{
    Q_OBJECT

public:
    WindowBehaviour(QWidget *window, WindowKind kind)
        : QObject(window), m_window(window), m_kind(kind)
    {
        window->installEventFilter(this);
    }

    static WindowBehaviour *of(QWidget *window)
    {
        return window->findChild<WindowBehaviour *>(QString(), Qt::FindDirectChildrenOnly);
    }

    QPointer<QPushButton> defaultButton;
    bool closesOnEscape = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        // Toolkit parts that draw through OpenGL, such as a web view, have the toolkit make
        // the window anew once they first draw: the new one, not mapped yet, gets the hints too.
        if (event->type() == QEvent::Show ||
            (event->type() == QEvent::WinIdChange && m_window->isVisible() &&
             m_window->internalWinId() != 0))
            hintWindowManager();
        else if (event->type() == QEvent::KeyPress)
            return keyPress(static_cast<QKeyEvent *>(event));
        return false;
    }

private:
    // The window is created but not mapped yet: the window manager reads these when it maps
    // the window.
    void hintWindowManager() { PlatformWindow::beforeShow(m_window, m_kind); }

    // Key presses that no control of the window took.
    bool keyPress(QKeyEvent *event)
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            auto *focused = qobject_cast<QPushButton *>(m_window->focusWidget());
            QPushButton *button = focused ? focused : defaultButton.data();
            if (button && button->isEnabled() && button->isVisible()) {
                button->click();
                return true;
            }
        }
        if (closesOnEscape && event->key() == Qt::Key_Escape &&
            event->modifiers() == Qt::NoModifier) {
            m_window->close();
            return true;
        }
        return false;
    }

    QWidget *m_window;
    WindowKind m_kind;
};

} // namespace

void setUpWindow(QWidget *window, const QString &name, const QString &caption, WindowKind kind)
{
    window->setWindowFlags(PlatformWindow::flagsFor(kind, window->windowFlags()));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Every window keeps the program running while it is open, a tool window too.
    window->setAttribute(Qt::WA_QuitOnClose);
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setWindowIcon(QIcon(QStringLiteral(":/ombrel/ombrel.svg")));
    window->setFont(sansFont(DefaultPointSize));
    new WindowBehaviour(window, kind);
}

void placeClientArea(QWidget *window, const QRect &clientArea)
{
    // A top-level window's geometry is its client area; move() alone would place its frame.
    window->setGeometry(clientArea);
}

void setDefaultButton(QPushButton *button)
{
    if (WindowBehaviour *behaviour = WindowBehaviour::of(button->window()))
        behaviour->defaultButton = button;
    button->setDefault(true);
}

void closeOnEscape(QWidget *window)
{
    if (WindowBehaviour *behaviour = WindowBehaviour::of(window))
        behaviour->closesOnEscape = true;
}

void bringForward(QWidget *window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

#include "SingleWindow.moc"
