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

// Whether the history can take a line, found out before a command changes a unit: its folder is
// made as append() makes it, and the file is opened for appending, nothing written; a file not
// there yet is not left behind. false, and why (without the file's name), when it cannot.
bool checkWritable(QString *problem);

// Appends the entry as one line, whole, and syncs it to the disk; false, and why, when it cannot
// be written. A failed write leaves no part of the line behind, and a file that does not end in
// a line break gets one before the entry.
bool append(const QJsonObject &line, QString *problem);

// The lines of the file, oldest first, blanks around each removed (an empty line stays, as an
// empty text); none when there is no file yet. false, and why, when the file is there but cannot
// be read.
bool read(QStringList *lines, QString *problem);

// Whether a line is a history entry: a JSON object with a "command".
bool isEntry(const QString &line);

// An entry as a JSON line made afresh from what it holds, compact, its control and format
// characters escaped; empty for a line that is not an entry.
QString toJsonLine(const QString &line);

// A line as a person reads it:
//   2026-05-04T09:12:44+02:00  COM1 /dev/ttyUSB0  write 99,7,no,65,75,20  before
//   120,5,yes,70,85,15  after 99,7,no,65,75,20  verified
// (on one line), escaped. A line that is not an entry reads "not a history entry: " and the
// line, escaped.
QString describe(const QString &line);

} // namespace History
