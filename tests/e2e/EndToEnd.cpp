/*
 * Drives the real program against a simulated unit and judges the timing of the bytes in the
 * unit's log. A click is bracketed by two readings of the monotonic clock, and that pair becomes
 * the window in which a schedule may start. The schedule and gap checks return an empty array when
 * all is well, otherwise a message with the measured times. The last helpers stop a process by
 * signal and read its state from /proc.
 */
#include "EndToEnd.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <csignal>

// The order matters: the program is started on the link path of a unit that is already up, and the
// first failure skips the rest.
bool EndToEnd::start(const QStringList &unitOptions)
{
    return unit.start(unitOptions) && program.start(unit.linkPath()) && program.showMainWindow();
}

Moment EndToEnd::click(const QString &button)
{
    const double sent = monotonicNowMs();
    if (!program.click(button))
        return {};
    return {sent, monotonicNowMs()};
}

Moment EndToEnd::connect(int timeoutMs)
{
    const Moment clicked = click(QStringLiteral("Form1.Command1"));
    if (!clicked.isValid() || !program.waitForText(QStringLiteral("Form1.Status"),
                                                   QStringLiteral("Connected "), timeoutMs))
        return {};
    // This is the moment of the click, not of the connection, so schedules count from the click.
    return clicked;
}

double median(QList<double> ms)
{
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    const qsizetype middle = ms.size() / 2;
    return ms.size() % 2 ? ms[middle] : (ms[middle - 1] + ms[middle]) / 2;
}

QByteArray scheduleMiss(const QList<double> &timesMs, double firstEarliestMs, double firstLatestMs,
                        double periodMs)
{
    for (qsizetype k = 0; k < timesMs.size(); ++k) {
        // Each due time is reckoned from the first byte, so one late byte does not shift the rest.
        // With a first window of 400 to 410 ms and a 100 ms period, byte 3 is due at 700 to 710 ms
        // and accepted from 698 to 960 ms.
        const double earliest = firstEarliestMs + double(k) * periodMs;
        const double latest = firstLatestMs + double(k) * periodMs;
        if (timesMs[k] < earliest - EarlyToleranceMs)
            return QStringLiteral("byte %1 came %2 ms before its schedule (%3 ms period)")
                .arg(k)
                .arg(earliest - timesMs[k], 0, 'f', 1)
                .arg(periodMs)
                .toUtf8();
        if (timesMs[k] > latest + LatenessMs)
            return QStringLiteral("byte %1 came %2 ms after its schedule (%3 ms period)")
                .arg(k)
                .arg(timesMs[k] - latest, 0, 'f', 1)
                .arg(periodMs)
                .toUtf8();
    }
    const QList<double> gaps = spacings(timesMs);
    if (gaps.size() >= MedianGaps && qAbs(median(gaps) - periodMs) > MedianToleranceMs)
        return QStringLiteral("median gap %1 ms, %2 ± %3 ms expected (gaps %4)")
            .arg(median(gaps), 0, 'f', 1)
            .arg(periodMs)
            .arg(MedianToleranceMs)
            .arg(describeTimes(gaps))
            .toUtf8();
    return QByteArray();
}

QByteArray scheduleMiss(const QList<double> &timesMs, const Moment &start, double afterMs,
                        double periodMs)
{
    return scheduleMiss(timesMs, start.earliest + afterMs, start.latest + afterMs, periodMs);
}

QString describeTimes(const QList<double> &ms)
{
    QStringList items;
    for (const double value : ms)
        items << QString::number(value, 'f', 1);
    return items.join(u' ');
}

namespace {

// The PC's bytes from its first `request` on.
QList<LoggedByte> pcBytesFrom(const QList<LoggedByte> &log, quint8 request)
{
    QList<LoggedByte> bytes;
    for (const LoggedByte &byte : log) {
        // Once the request has been found, every later byte from the PC is taken, whatever its
        // value.
        if (byte.fromPc && (!bytes.isEmpty() || byte.value == request))
            bytes << byte;
    }
    return bytes;
}

} // namespace

QByteArray frameGapMiss(const QList<LoggedByte> &log, quint8 request)
{
    QList<double> times;
    for (const LoggedByte &byte : pcBytesFrom(log, request))
        times << byte.ms;
    const QList<double> gaps = spacings(times);
    // With no gaps this holds too, so a log without the request passes.
    if (std::all_of(gaps.cbegin(), gaps.cend(), [](double gap) { return gap <= FrameGapLimitMs; }))
        return QByteArray();
    return QStringLiteral("a byte more than %1 ms after the one before it: gaps %2")
        .arg(FrameGapLimitMs)
        .arg(describeTimes(gaps))
        .toUtf8();
}

bool waitForFrameBytes(const UnitProcess &unit, quint8 request, int after, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The count includes the request itself, so `after` = 3 needs four bytes.
        if (pcBytesFrom(unit.loggedBytes(), request).size() > after)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
}

void holdUp(qint64 pid, int ms)
{
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    QTest::qWait(ms);
    ::kill(static_cast<pid_t>(pid), SIGCONT);
}

bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself contain spaces or ')', so the state is
    // found from the last ')': "7 (a) b) T" gives "T".
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}
