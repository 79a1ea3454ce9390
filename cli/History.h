#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What write and reset did to which unit and when: one JSON object a line in
// $XDG_DATA_HOME/ombrel/history.jsonl (~/.local/share/ombrel/history.jsonl by default). Each
// line holds "time", "port", "device", "command", the settings "before", "written" and "after"
// where they are known (null for a setting that did not arrive), the "outcome" in words and the
// "exit" status. Nothing else is stored.
namespace History {

QString path();

// A line's start: the time now, the COM number, the device behind it and the command.
QJsonObject entry(const QString &command, int portNumber, const QString &device);

// Appends the line; false, and why, when the file cannot be written.
bool append(const QJsonObject &line, QString *problem);

// The lines of the file, oldest first; empty when there is none yet. false, and why, when the
// file is there but cannot be read.
bool read(QStringList *lines, QString *problem);

// A line as a person reads it:
//   2026-05-04T09:12:44+02:00  COM1 /dev/ttyUSB0  write 99,7,no,65,75,20  before
//   120,5,yes,70,85,15  after 99,7,no,65,75,20  verified
// (on one line). A line that is not a history entry comes back as it is.
QString describe(const QString &line);

} // namespace History
