#pragma once

#include <QByteArray>
#include <QString>

namespace History {

// Appends one line to the history file, whole or not at all: one write, so that two programs
// appending at once do not mix lines; when the file system takes only part of it (it is full),
// the part is taken back. A file that does not end in a line break (an older entry cut short)
// gets one first, so that the line stands on its own. The line is on the disk before this
// returns. On failure, error says why.
bool appendWholeLine(const QString &file, QByteArray line, QString *error);

} // namespace History
