/*
 * Reads a log of one JSON object per line into a list of bytes and draws times, values and gaps
 * from it. The list from readUnitLog() is filtered by direction in timesOf() and valuesOf(), and
 * spacings() works on the resulting times. An unreadable file gives an empty list, just like a log
 * without bytes.
 */
#include "UnitLog.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QList<LoggedByte> readUnitLog(const QString &path)
{
    QList<LoggedByte> bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return bytes;
    while (!file.atEnd()) {
        // A line that isn't complete JSON parses to an empty object and is skipped below, so the
        // log may be read while it is being written.
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (!line.contains(QStringLiteral("dir")))
            continue;
        bytes.append({line.value(QStringLiteral("ms")).toDouble(),
                      line.value(QStringLiteral("dir")).toString() == u"in",
                      static_cast<quint8>(line.value(QStringLiteral("value")).toInt())});
    }
    return bytes;
}

QList<double> timesOf(const QList<LoggedByte> &log, bool fromPc, int value)
{
    QList<double> times;
    for (const LoggedByte &byte : log) {
        if (byte.fromPc == fromPc && (value < 0 || byte.value == value))
            times.append(byte.ms);
    }
    return times;
}

QList<quint8> valuesOf(const QList<LoggedByte> &log, bool fromPc)
{
    QList<quint8> values;
    for (const LoggedByte &byte : log) {
        if (byte.fromPc == fromPc)
            values.append(byte.value);
    }
    return values;
}

QList<double> spacings(const QList<double> &times)
{
    QList<double> gaps;
    for (qsizetype i = 1; i < times.size(); ++i)
        gaps.append(times[i] - times[i - 1]);
    return gaps;
}

double monotonicNowMs()
{
    return static_cast<double>(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()) / 1e6;
}
