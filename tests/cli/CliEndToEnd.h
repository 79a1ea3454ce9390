#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include "CliProcess.h"
#include "EndToEnd.h"
#include "protocol/UnitProtocol.h"
#include "UnitProcess.h"

// The pacing the unit expects, written out here rather than taken from the program.
constexpr int PollSpacingMs = 400;  // a poll, then a tick that reads its reply
constexpr int DownloadTickMs = 200; // one setting taken and acknowledged
constexpr int UploadTickMs = 125;   // one setting sent
constexpr int SpeedTickMs = 1000;   // one speed byte taken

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
