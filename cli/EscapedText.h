#pragma once

#include <QByteArray>
#include <QString>

// Text that comes from outside the program (a file, the command line, the environment, the
// history, a device's name) as it may be shown at a terminal: control characters (C0, DEL, C1)
// are written out as \xNN, and format and line-separating characters as \uNNNN, so that what is
// shown cannot move the cursor, change colours, start an escape sequence or reorder what
// follows. Everything else is shown as it is.
QString escaped(const QString &text);

// The same, line by line: the line breaks of a text made of several lines stay.
QString escapedLines(const QString &text);

// JSON text with the characters escaped() writes out given as \uNNNN escapes instead. Such a
// character can stand only inside a JSON string, where the escape means the same character, so
// the JSON still reads as the same value. The blanks between values (tabs, line breaks) stay:
// JSON holds them raw only outside its strings.
QByteArray escapedJson(const QByteArray &json);
