#pragma once

#include <QFile>
#include <QString>

// The file a speed log's CSV goes to: a regular file, or a path where nothing is yet. A folder,
// a named pipe or a device is refused: a pipe without a reader would hold the program, and
// the port with it, before the first row.
namespace CsvFile {

// Why the path cannot take the CSV, found out without opening or changing it; empty when it can.
QString whyNotWritable(const QString &path);

// Opens the file named by file.fileName() for writing, emptied, without waiting on what is
// there: a pipe put in its place since the check is refused, not waited on. false, with why,
// when it fails. Once open, the file may no longer tell its name.
bool open(QFile &file, QString *problem);

} // namespace CsvFile
