#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <algorithm>

#include "CliProcess.h"
#include "EndToEnd.h"
#include "UnitProcess.h"
#include "WireBytes.h"

// The pacing the unit expects, written out here rather than taken from the program.
constexpr int PollSpacingMs = 400;  // a poll, then a tick that reads its reply
constexpr int DownloadTickMs = 200; // one setting taken and acknowledged
constexpr int UploadTickMs = 125;   // one setting sent
constexpr int SpeedTickMs = 1000;   // one speed byte taken

// Checks the bytes of a periodic exchange when the test cannot time its start: ombrel-cli starts
// its exchanges on its own, with no click to time them from. Timers never fire early, so the
// schedule starts at or before every byte's offset from it (its time less k periods): the
// earliest offset is taken as the start, and an on-time byte can never seem early of it, however
// busy the machine. Each byte is then held to LatenessMs after that schedule and the gaps' median
// to the period (scheduleMiss). A period too short or too long shows as drift: the later half of
// the bytes moves against the schedule by about half their count times the error. Lateness moves
// the two halves' medians by what one tick is late (~14 ms with both cores busy), held to
// CliDriftToleranceMs; so over five bytes a period 10 ms short is caught, over seven 8 ms.
constexpr double CliDriftToleranceMs = 30;
inline QByteArray scheduleFromBytesMiss(const QList<double> &timesMs, double periodMs)
{
    if (timesMs.isEmpty())
        return "no bytes";
    QList<double> offsets;
    for (qsizetype k = 0; k < timesMs.size(); ++k)
        offsets << timesMs[k] - double(k) * periodMs;
    const double start = *std::min_element(offsets.cbegin(), offsets.cend());
    if (const QByteArray miss = scheduleMiss(timesMs, start, start, periodMs); !miss.isEmpty())
        return miss;
    if (offsets.size() < 2)
        return QByteArray();
    const qsizetype half = offsets.size() / 2;
    const double drift = median(offsets.mid(offsets.size() - half)) - median(offsets.mid(0, half));
    if (qAbs(drift) > CliDriftToleranceMs) {
        return QStringLiteral("the later bytes drift %1 ms against a %2 ms period (%3 ms allowed); "
                              "offsets %4")
            .arg(drift, 0, 'f', 1)
            .arg(periodMs)
            .arg(CliDriftToleranceMs)
            .arg(describeTimes(offsets))
            .toUtf8();
    }
    return QByteArray();
}

// The log from the first byte of this value the PC sent; empty when it sent none.
inline QList<LoggedByte> fromFirst(const QList<LoggedByte> &log, quint8 value)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].fromPc && log[i].value == value)
            return log.mid(i);
    }
    return {};
}

// The log up to, not including, the first byte of this value the PC sent.
inline QList<LoggedByte> untilFirst(const QList<LoggedByte> &log, quint8 value)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].fromPc && log[i].value == value)
            return log.mid(0, i);
    }
    return log;
}

// A history line as JSON.
inline QJsonObject historyEntry(const QString &line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}
