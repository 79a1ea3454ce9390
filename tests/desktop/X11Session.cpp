#include "X11Session.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // QDeadlineTimer takes -1 as "never expires", so the callers here clamp what is left of a time
    // budget to 0 or more.
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        // The deadline is looked at only after the condition failed, so a timeout of 0 still gives
        // one look. A slow condition can overrun the timeout, as it is not interrupted.
        if (deadline.hasExpired())
            return false;
        // qWait() runs the event loop while it waits, so QProcess states and the test's own
        // windows keep up to date between two looks.
        QTest::qWait(25);
    }
    return true;
}

X11Session::X11Session() = default;

X11Session::~X11Session()
{
    // The window manager is a client of the server, so it ends first; the other way round it would
    // lose its connection while running.
    for (QProcess *process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

bool X11Session::start(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // A display nobody uses: no socket, no lock file. Another test may take the same one at
    // the same moment; then the server ends at once and the next number is tried.
    for (int number = 140; number < 200 && m_display.isEmpty(); ++number) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        const QString display = QStringLiteral(":%1").arg(number);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"),
                       {display, QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-dpi"),
                        QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(3000)) {
            m_failure = QStringLiteral("Xvfb does not start (scripts/setup installs it)");
            return false;
        }
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        const bool up = waitUntil(
            [&] { return m_server.state() == QProcess::Running && QFile::exists(socket); },
            int(qMax<qint64>(0, deadline.remainingTime())));
        if (up)
            m_display = display;
        else if (m_server.state() == QProcess::Running)
            break; // not a busy display but a slow server: give up below
    }
    if (m_display.isEmpty()) {
        m_failure = QStringLiteral("no X server came up");
        return false;
    }

    // The server answers before the window manager connects to it.
    if (!waitUntil(
            [&] {
                return run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")})
                    .startsWith(QStringLiteral("_NET_SUPPORTED"));
            },
            int(qMax<qint64>(0, deadline.remainingTime())))) {
        m_failure = QStringLiteral("the X server on %1 does not answer").arg(m_display);
        return false;
    }

    // The window manager with its own default settings, not a user's. Once in a while on a busy
    // machine openbox comes up without ever announcing itself; a second one then does. The X
    // server may not yet have let go of the first one's hold on the screen, which makes a plain
    // second openbox give up at once: it replaces the first instead.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (startWindowManager(attempt == 1 ? 10000 : int(deadline.remainingTime()), attempt > 1))
            return true;
        m_windowManager.kill();
        m_windowManager.waitForFinished(3000);
    }
    return false;
}

bool X11Session::startWindowManager(int timeoutMs, bool replacing)
{
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("--sm-disable"), QStringLiteral("--config-file"),
                          QStringLiteral("/etc/xdg/openbox/rc.xml")};
    if (replacing)
        arguments << QStringLiteral("--replace");
    m_windowManager.start(QStringLiteral("openbox"), arguments);
    if (!m_windowManager.waitForStarted(3000)) {
        m_failure = QStringLiteral("openbox does not start (scripts/setup installs it)");
        return false;
    }
    // An EWMH window manager announces itself on the root window once it manages windows.
    const bool managing = waitUntil(
        [&] {
            return run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        },
        qMax(0, timeoutMs));
    if (!managing)
        m_failure = QStringLiteral("openbox does not manage display %1 (%2): %3")
                        .arg(m_display,
                             m_windowManager.state() == QProcess::Running
                                 ? QStringLiteral("running")
                                 : QStringLiteral("ended with %1").arg(m_windowManager.exitCode()),
                             QString::fromLocal8Bit(m_windowManager.readAllStandardError()));
    return managing;
}

QProcessEnvironment X11Session::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // A toolkit that finds a Wayland session may prefer it and show its windows there. The
    // authority file belongs to the user's own display; this server is started without one.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    return environment;
}

QString X11Session::run(const QString &tool, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(tool, arguments);
    // Also false when the tool could not be started. The exit code is not looked at: a tool that
    // fails gives whatever it printed, often nothing.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QStringList X11Session::windows(qint64 processId, const QString &captionExpression)
{
    // With --all a window has to match both the process and the caption; xdotool otherwise accepts
    // either one.
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--all"),
                          QStringLiteral("--onlyvisible")};
    if (processId > 0)
        arguments << QStringLiteral("--pid") << QString::number(processId);
    arguments << QStringLiteral("--name") << captionExpression;
    // Skipping empty parts makes no output an empty list, not a list of one empty string, so
    // callers can test isEmpty().
    return run(QStringLiteral("xdotool"), arguments).split(u'\n', Qt::SkipEmptyParts);
}

void X11Session::click(const QPoint &at, int button, const QPoint &releaseAt)
{
    // The server takes the moves and the buttons in order. (Waiting for a move to show, with
    // --sync, never ends when the pointer is already there.)
    const QString number = QString::number(button);
    QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()),
                          QString::number(at.y())};
    // The default QPoint means "no release point", so 0,0 itself cannot be one. With a release
    // point, button 1 becomes "mousemove X Y mousedown 1 mousemove X2 Y2 mouseup 1" in a single
    // xdotool call.
    if (releaseAt.isNull())
        arguments << QStringLiteral("click") << number;
    else
        arguments << QStringLiteral("mousedown") << number << QStringLiteral("mousemove")
                  << QString::number(releaseAt.x()) << QString::number(releaseAt.y())
                  << QStringLiteral("mouseup") << number;
    run(QStringLiteral("xdotool"), arguments);
}

QString X11Session::property(const QString &window, const QString &name)
{
    const QString line = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name});
    // "_NET_WM_STATE(ATOM) = A, B" gives "A, B". Only the first '=' splits, so a value may contain
    // others.
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1).trimmed();
}

QRect X11Session::clientArea(const QString &window)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto value = [&info](const char *label) {
        // Matching is case-sensitive, so "Width" does not pick up the "Border width" line. The
        // optional minus covers a window partly off the screen; a missing line gives -1.
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
        const QRegularExpressionMatch match = line.match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
}

QString X11Session::activeWindow()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
}

// Modifiers held down at the time are released while typing, so "shift+Tab" carries Shift alone.
// Nothing is returned; callers wait for the effect they expect.
void X11Session::keys(const QStringList &keys)
{
    // The keys reach the program in order; a menu opened by one takes the next.
    run(QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
}

// Does not use run(), which would hide the exit code: with that, a file left at the path by an
// earlier run does not pass for a new picture.
bool X11Session::screenshot(const QString &window, const QString &path)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("import"), {QStringLiteral("-window"), window, path});
    return process.waitForFinished(10000) && process.exitCode() == 0 && QFile::exists(path);
}
