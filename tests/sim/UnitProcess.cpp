/*
 * Runs the unit's program as a child process and lets a test follow it through two channels: the
 * lines it prints and the log it writes. start() returns only after the unit has announced that it
 * is running, so a test may use the link right away. The waiting methods poll until a deadline and
 * tell by their result whether the awaited thing came.
 */
#include "UnitProcess.h"

#include <QFileInfo>
#include <QTest>

#include <csignal>

UnitProcess::UnitProcess()
{
    m_process.setProgram(QStringLiteral(OMBREL_UNIT_BINARY));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

UnitProcess::~UnitProcess()
{
    // The unit first gets the chance to end on a signal; it is killed only if that fails.
    if (m_process.state() != QProcess::NotRunning && stop() < 0) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool UnitProcess::start(const QStringList &options, int timeoutMs)
{
    m_process.setArguments(
        QStringList{QStringLiteral("--link"), linkPath(), QStringLiteral("--log"), logPath()} +
        options);
    m_process.start();
    if (!m_process.waitForStarted(timeoutMs))
        return false;
    // The unit prints its starting mode last, once it is listening on the line.
    return waitForOutputLine(QStringLiteral("mode running"), timeoutMs) &&
           QFileInfo(linkPath()).isSymLink();
}

int UnitProcess::stop(int signalNumber)
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    ::kill(static_cast<pid_t>(m_process.processId()), signalNumber);
    if (!m_process.waitForFinished(UnitExitWaitMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QStringList UnitProcess::outputLines()
{
    m_partialLine += m_process.readAllStandardOutput();
    // Output arrives in arbitrary pieces. Only complete lines move to the list, and the rest waits
    // for its newline.
    for (qsizetype end = m_partialLine.indexOf('\n'); end >= 0; end = m_partialLine.indexOf('\n')) {
        m_lines.append(QString::fromLocal8Bit(m_partialLine.left(end)));
        m_partialLine.remove(0, end + 1);
    }
    return m_lines;
}

bool UnitProcess::waitForOutputLine(const QString &line, int timeoutMs, int times)
{
    QDeadlineTimer deadline(timeoutMs);
    while (outputLines().count(line) < times) {
        // Reads once more, as the line may have arrived between the check above and the end of the
        // process or the deadline.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return outputLines().count(line) >= times;
        m_process.waitForReadyRead(20);
    }
    return true;
}

QString UnitProcess::latestSettings()
{
    const QString prefix = QStringLiteral("settings ");
    const QStringList lines = outputLines();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(prefix))
            return line->mid(prefix.size());
    }
    return QString();
}

bool UnitProcess::waitForLogged(bool fromPc, int value, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (timesOf(loggedBytes(), fromPc, value).size() >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
}
