/*
 * Launches the program with an environment that names COM1 and a local socket, then drives it with
 * text lines over that socket. start() connects the socket, and ask() carries each command: it
 * writes one line and blocks until one line returns or time runs out. The waiting methods repeat
 * ask() until the answer fits or their deadline passes. Without a connection ask() returns an
 * empty string at once, so they need start() first.
 */
#include "ProgramProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>

#include <grp.h>
#include <unistd.h>

namespace {

// The process id separates tests running side by side, the counter the programs one test starts:
// process 4711 gets ombrel-e2e-4711-1, then ombrel-e2e-4711-2.
QString uniqueHookName()
{
    static int started = 0;
    return QStringLiteral("ombrel-e2e-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++started);
}

} // namespace

ProgramProcess::ProgramProcess()
{
    m_process.setProgram(QStringLiteral(OMBREL_BINARY));
    // The program's warnings end up in the test's output, where a failure can be read.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
}

ProgramProcess::~ProgramProcess()
{
    if (m_process.state() != QProcess::NotRunning && !quit()) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void ProgramProcess::runAs(uid_t user, gid_t group)
{
    // In the child, between fork and exec: drop the test's groups, then its group and user.
    m_process.setChildProcessModifier([user, group] {
        // The user goes last: once root is given up, the group calls would be refused.
        if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)
            _exit(127);
    });
}

bool ProgramProcess::start(const QString &com1Path, int timeoutMs)
{
    m_hookName = uniqueHookName();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("OMBREL_COM1"), com1Path);
    environment.insert(QStringLiteral("OMBREL_TEST_HOOK"), m_hookName);
    // Inserted last, so a variable set by the test overrides the ones above.
    for (auto variable = m_variables.cbegin(); variable != m_variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    m_process.setProcessEnvironment(environment);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;

    // The hook listens once the program is up; until then connecting fails.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        m_hook.connectToServer(m_hookName);
        if (m_hook.waitForConnected(500))
            return true;
        // abort() returns the socket to its unconnected state for the next try.
        m_hook.abort();
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
    }
}

bool ProgramProcess::quit(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    // The answer is ignored; only a normal exit with code 0 counts.
    ask(QStringLiteral("quit"));
    return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

QString ProgramProcess::ask(const QString &command, int timeoutMs)
{
    if (m_hook.state() != QLocalSocket::ConnectedState)
        return QString();
    m_hook.write(command.toUtf8() + '\n');
    m_hook.flush();
    QDeadlineTimer deadline(timeoutMs);
    // Part of a line keeps the loop waiting, and all its waits share one deadline.
    while (!m_hook.canReadLine()) {
        if (deadline.hasExpired() ||
            !m_hook.waitForReadyRead(qMax<qint64>(1, deadline.remainingTime())))
            return QString();
    }
    return QString::fromUtf8(m_hook.readLine()).chopped(1);
}

bool ProgramProcess::waitForText(const QString &control, const QString &expected, int timeoutMs)
{
    return waitForAnswer(QStringLiteral("text ") + control, expected, timeoutMs);
}

bool ProgramProcess::waitForAnswer(const QString &command, const QString &expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Asks before looking at the deadline, so even a timeout of 0 gets one try.
        if (ask(command) == expected)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}

bool ProgramProcess::showMainWindow(int timeoutMs)
{
    if (ask(QStringLiteral("splash")) != u"ok")
        return false;
    QDeadlineTimer deadline(timeoutMs);
    while (ask(QStringLiteral("visible Form1")) != u"1") {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}
