// The real program under a real window manager (openbox on a virtual X server), wired to the
// simulated unit as users try it: where and how its windows open, what the window manager lets
// the user do with them, and the keys users press. It looks only from outside, through the
// X properties the window manager reads and writes and through typed keys.
#include <QtTest>

#include <QDir>
#include <QFileInfo>

#include "protocol/UnitProtocol.h"
#include "UnitProcess.h"
#include "X11Session.h"

namespace {

// Twips to pixels at 96 dots per inch, as the program places its windows.
constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

// A rectangle for a failure message: "229,187 436x240".
QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

bool contains(const QString &list, const char *atom)
{
    return list.split(QStringLiteral(", ")).contains(QLatin1String(atom));
}

} // namespace

class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keyOnTheFreshSplashShowsMainWindow();
    void mainWindowClientAreaInPlace();
    void enterPressesFocusedCommandButton();
    void aboutInPlaceWithOnlyClosing();
    void enterAndEscapeCloseAbout_data();
    void enterAndEscapeCloseAbout();
    void enterInPortsWindowOpensThePort();
    void onlyLeftClickOnAddressLabelOpensHelp();
    void helpOpensMaximizedOutOfTaskBar();
    void helpShownAgainComesForward();

private:
    // The one visible window of the program with this caption, waited for.
    QString waitForWindow(const QString &captionExpression, int timeoutMs = 10000);
    bool isGone(const QString &captionExpression)
    {
        return m_x11.windows(m_program.processId(), captionExpression).isEmpty();
    }
    // Whether the program holds the unit's line open.
    bool holdsTheLine() const;
    void screenshot(const QString &window, const QString &name);
    // The window manager drew a frame with a title bar around the window (_NET_FRAME_EXTENTS:
    // left, right, top, bottom), so a placement that ignored the frame would show.
    bool hasTitleBar(const QString &window);

    X11Session m_x11;
    UnitProcess m_unit;
    QProcess m_program;
    QString m_mainWindow;
};

void WindowManagerTest::initTestCase()
{
    QVERIFY2(m_x11.start(), qPrintable(m_x11.failure()));
    QVERIFY(m_unit.start());
    QDir().mkpath(QStringLiteral(OMBREL_SCREENSHOTS));

    QProcessEnvironment environment = m_x11.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("OMBREL_COM1"), m_unit.linkPath());
    environment.remove(QStringLiteral("OMBREL_TEST_HOOK"));
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.start(QStringLiteral(OMBREL_BINARY), {});
    QVERIFY(m_program.waitForStarted());
}

void WindowManagerTest::cleanupTestCase()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        if (!m_program.waitForFinished(5000))
            m_program.kill();
        m_program.waitForFinished(1000);
    }
    m_unit.stop();
}

QString WindowManagerTest::waitForWindow(const QString &captionExpression, int timeoutMs)
{
    QStringList found;
    waitUntil(
        [&] {
            found = m_x11.windows(m_program.processId(), captionExpression);
            return found.size() == 1;
        },
        timeoutMs);
    return found.size() == 1 ? found.first() : QString();
}

bool WindowManagerTest::holdsTheLine() const
{
    const QString line = QFileInfo(m_unit.linkPath()).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(m_program.processId()));
    for (const QFileInfo &descriptor :
         descriptors.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (descriptor.symLinkTarget() == line)
            return true;
    return false;
}

void WindowManagerTest::screenshot(const QString &window, const QString &name)
{
    const QString path = QStringLiteral(OMBREL_SCREENSHOTS "/wm-%1.png").arg(name);
    QVERIFY2(m_x11.screenshot(window, path), qPrintable(path));
    qInfo("%s", qPrintable(path));
}

bool WindowManagerTest::hasTitleBar(const QString &window)
{
    const QStringList extents =
        m_x11.property(window, QStringLiteral("_NET_FRAME_EXTENTS")).split(u',');
    return extents.size() == 4 && extents[2].trimmed().toInt() > 0;
}

void WindowManagerTest::keyOnTheFreshSplashShowsMainWindow()
{
    const QString splash = waitForWindow(QStringLiteral("^ombrel$"));
    QVERIFY(!splash.isEmpty());
    // The splash has the keyboard as soon as it shows: no click first.
    QVERIFY2(waitUntil([&] { return m_x11.activeWindow() == splash; }),
             qPrintable(m_x11.activeWindow()));
    screenshot(splash, QStringLiteral("splash"));

    m_x11.keys({QStringLiteral("x")});
    m_mainWindow = waitForWindow(QStringLiteral("^Kovanstrel 95\\+ Tarrowin Config$"));
    QVERIFY(!m_mainWindow.isEmpty());
    QVERIFY(waitUntil([&] { return isGone(QStringLiteral("^ombrel$")); }));
}

void WindowManagerTest::mainWindowClientAreaInPlace()
{
    QVERIFY(!m_mainWindow.isEmpty());
    // The client area under the menu bar is 9015 x 3330 twips at 1875, 1080; the window's own
    // area holds the menu bar above it.
    const QRect expected(px(1875), px(1080), px(9015), px(3330));
    QRect window;
    QVERIFY2(waitUntil([&] {
                 window = m_x11.clientArea(m_mainWindow);
                 return window.left() == expected.left() && window.width() == expected.width() &&
                        window.bottom() == expected.bottom() && window.top() < expected.top();
             }),
             qPrintable(describe(window)));
    // The window manager drew a frame around it, so the placement did not ignore one.
    QVERIFY(hasTitleBar(m_mainWindow));
    screenshot(m_mainWindow, QStringLiteral("main"));
}

void WindowManagerTest::enterPressesFocusedCommandButton()
{
    QVERIFY(!m_mainWindow.isEmpty());
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == m_mainWindow; }));
    // From the calibration field, back past the disabled Reset and Get Speed to Set Up Remote;
    // Enter on it sends the first poll.
    m_x11.keys(
        {QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("Return")});
    QVERIFY(m_unit.waitForLogged(true, UnitProtocol::Poll));
}

void WindowManagerTest::aboutInPlaceWithOnlyClosing()
{
    m_x11.keys({QStringLiteral("alt+h"), QStringLiteral("a")});
    const QString about = waitForWindow(QStringLiteral("^About$"));
    QVERIFY(!about.isEmpty());

    const QRect expected(px(3435), px(2805), px(6540), px(3600));
    QRect area;
    QVERIFY2(waitUntil([&] { return (area = m_x11.clientArea(about)) == expected; }),
             qPrintable(describe(area)));
    QVERIFY(hasTitleBar(about));

    const QString state = m_x11.property(about, QStringLiteral("_NET_WM_STATE"));
    QVERIFY2(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"), qPrintable(state));
    // What the window manager lets the user do with the window: no moving, resizing,
    // maximizing or full screen. Openbox still draws its minimize and maximize buttons on any
    // framed window (the latter then does nothing) and lets it be minimized; window managers
    // that heed the Motif functions below show the close button alone.
    const QString allowed = m_x11.property(about, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
    QVERIFY2(contains(allowed, "_NET_WM_ACTION_CLOSE"), qPrintable(allowed));
    for (const char *action :
         {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
          "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"})
        QVERIFY2(!contains(allowed, action), qPrintable(allowed));
    // Flags: functions and decorations given; functions: close alone; decorations: a border
    // and a title bar, no buttons of their own.
    QCOMPARE(m_x11.property(about, QStringLiteral("_MOTIF_WM_HINTS")),
             QStringLiteral("0x3, 0x20, 0xa, 0x0, 0x0"));
    screenshot(about, QStringLiteral("about"));
}

void WindowManagerTest::enterAndEscapeCloseAbout_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Enter") << QStringLiteral("Return");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

void WindowManagerTest::enterAndEscapeCloseAbout()
{
    QFETCH(QString, key);
    if (isGone(QStringLiteral("^About$"))) {
        // Keys typed before the main window has the keyboard again would go nowhere.
        QVERIFY(waitUntil([&] { return m_x11.activeWindow() == m_mainWindow; }));
        m_x11.keys({QStringLiteral("alt+h"), QStringLiteral("a")});
    }
    const QString about = waitForWindow(QStringLiteral("^About$"));
    QVERIFY(!about.isEmpty());
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == about; }));

    m_x11.keys({key});
    QVERIFY(waitUntil([&] { return isGone(QStringLiteral("^About$")); }));
    // OK shows the main window, which is still there.
    QVERIFY(!isGone(QStringLiteral("^Kovanstrel 95\\+ Tarrowin Config$")));
}

void WindowManagerTest::enterInPortsWindowOpensThePort()
{
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == m_mainWindow; }));
    QVERIFY(holdsTheLine());
    m_x11.keys({QStringLiteral("alt+o"), QStringLiteral("c")});
    const QString ports = waitForWindow(QStringLiteral("^Ports$"));
    QVERIFY(!ports.isEmpty());
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == ports; }));
    screenshot(ports, QStringLiteral("ports"));

    // OK has the focus. Typing the number again closes the port until OK opens it.
    m_x11.keys({QStringLiteral("Tab"), QStringLiteral("BackSpace"), QStringLiteral("1")});
    QVERIFY(waitUntil([&] { return !holdsTheLine(); }));
    m_x11.keys({QStringLiteral("shift+Tab"), QStringLiteral("Return")});
    QVERIFY2(waitUntil([&] { return holdsTheLine(); }), "Enter on the focused OK");

    // With the focus in the number box, Enter presses OK all the same.
    m_x11.keys({QStringLiteral("Tab"), QStringLiteral("BackSpace"), QStringLiteral("1")});
    QVERIFY(waitUntil([&] { return !holdsTheLine(); }));
    m_x11.keys({QStringLiteral("Return")});
    QVERIFY2(waitUntil([&] { return holdsTheLine(); }), "Enter in the number box");
    m_x11.keys({QStringLiteral("alt+F4")});
    QVERIFY(waitUntil([&] { return isGone(QStringLiteral("^Ports$")); }));
}

void WindowManagerTest::onlyLeftClickOnAddressLabelOpensHelp()
{
#ifndef OMBREL_HAS_HELP_MODULE
    QSKIP("the help window is not built here (no Qt WebEngine)");
#else
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == m_mainWindow; }));
    // The address label, Label11, in the client area at 4035, 3045 twips.
    const QPoint label(px(1875) + px(4035) + 10, px(1080) + px(3045) + 8);
    const QPoint outside(label.x(), label.y() - 60);
    const QStringList before = m_x11.windows(0);

    // Right and middle clicks, and the left button released off the label, are no clicks.
    m_x11.click(label, 3);
    m_x11.click(label, 2);
    m_x11.click(label, 1, outside);
    // The program has handled them once it has shown the About window asked for after them.
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == m_mainWindow; }));
    m_x11.keys({QStringLiteral("alt+h"), QStringLiteral("a")});
    const QString about = waitForWindow(QStringLiteral("^About$"));
    QVERIFY(!about.isEmpty());
    QStringList opened = m_x11.windows(0);
    opened.removeOne(about);
    QCOMPARE(opened, before);
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == about; }));
    m_x11.keys({QStringLiteral("Escape")});
    QVERIFY(waitUntil([&] { return isGone(QStringLiteral("^About$")); }));

    // A left click opens the help window, whichever process shows it.
    m_x11.click(label, 1);
    QString help;
    QVERIFY(waitUntil(
        [&] {
            for (const QString &window : m_x11.windows(0))
                if (!before.contains(window))
                    help = window;
            return !help.isEmpty();
        },
        20000));
    // Closed as the window manager's close button does.
    m_x11.run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), help});
    QVERIFY(waitUntil([&] { return !m_x11.windows(0).contains(help); }));
#endif
}

void WindowManagerTest::helpOpensMaximizedOutOfTaskBar()
{
#ifndef OMBREL_HAS_HELP_MODULE
    QSKIP("the help window is not built here (no Qt WebEngine)");
#else
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == m_mainWindow; }));
    const QStringList before = m_x11.windows(0);
    m_x11.keys({QStringLiteral("alt+h"), QStringLiteral("c")});
    QString help;
    QVERIFY(waitUntil(
        [&] {
            for (const QString &window : m_x11.windows(0))
                if (!before.contains(window))
                    help = window;
            return !help.isEmpty();
        },
        20000));

    QString state;
    const bool maximizedOutOfTaskBar = waitUntil([&] {
        state = m_x11.property(help, QStringLiteral("_NET_WM_STATE"));
        return contains(state, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               contains(state, "_NET_WM_STATE_MAXIMIZED_HORZ") &&
               contains(state, "_NET_WM_STATE_SKIP_TASKBAR");
    });
    // The picture once the guide is there: its title in the caption, then a moment to draw it.
    waitUntil(
        [&] { return m_x11.property(help, QStringLiteral("_NET_WM_NAME")).contains(u"guide"); },
        20000);
    QTest::qWait(500);
    screenshot(help, QStringLiteral("help"));
    QVERIFY2(maximizedOutOfTaskBar,
             qPrintable(state + QStringLiteral(" / ") +
                        m_x11.property(help, QStringLiteral("_NET_WM_WINDOW_TYPE"))));
#endif
}

// Help, Contents while the help window is open behind the main window brings that window in
// front, as it is, whichever process shows it: the same window, on the same page.
void WindowManagerTest::helpShownAgainComesForward()
{
#ifndef OMBREL_HAS_HELP_MODULE
    QSKIP("the help window is not built here (no Qt WebEngine)");
#else
    const QStringList help = m_x11.windows(0, QStringLiteral("guide"));
    QCOMPARE(help.size(), 1);
    const QString caption = m_x11.property(help.first(), QStringLiteral("_NET_WM_NAME"));
    m_x11.run(QStringLiteral("xdotool"),
              {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_mainWindow});
    QVERIFY(waitUntil([&] { return m_x11.activeWindow() == m_mainWindow; }));

    m_x11.keys({QStringLiteral("alt+h"), QStringLiteral("c")});
    QVERIFY2(waitUntil([&] { return m_x11.activeWindow() == help.first(); }, 10000),
             qPrintable(m_x11.activeWindow()));
    QCOMPARE(m_x11.windows(0, QStringLiteral("guide")), help);
    QTest::qWait(300);
    QCOMPARE(m_x11.property(help.first(), QStringLiteral("_NET_WM_NAME")), caption);
    m_x11.run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), help.first()});
    QVERIFY(waitUntil([&] { return !m_x11.windows(0).contains(help.first()); }));
#endif
}

QTEST_GUILESS_MAIN(WindowManagerTest)
#include "test_windowmanager.moc"
