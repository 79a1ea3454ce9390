#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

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
// its exchanges on its own, with no click to time them from. Where the schedule starts is then
// estimated from the bytes themselves (the median of their offsets from a schedule, so that one
// late byte, the first included, does not move it), and bytes are held to CliEarlyToleranceMs
// before that estimate instead of EarlyToleranceMs before a known start. The estimate moves with
// the lateness of most bytes, so on a busy machine an on-time byte can seem early of it by a few
// milliseconds (7 ms seen under ctest -j 2). A period too short still shows: over five bytes the
// first and last drift from the estimate by twice the difference, so 8 ms short is caught.
constexpr double CliEarlyToleranceMs = 15;
inline QByteArray scheduleFromBytesMiss(const QList<double> &timesMs, double periodMs)
{
    if (timesMs.isEmpty())
        return "no bytes";
    QList<double> offsets;
    for (qsizetype k = 0; k < timesMs.size(); ++k)
        offsets << timesMs[k] - double(k) * periodMs;
    const double start = median(offsets);
    return scheduleMiss(timesMs, start - (CliEarlyToleranceMs - EarlyToleranceMs), start, periodMs);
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
