/*
 * Answers through QFileInfo and QFile whether a path can take the CSV, and then opens it, emptied
 * in the same step.
 */
#include "CsvFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace CsvFile {

QString whyNotWritable(const QString &path)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("it is a folder");
    if (file.exists() && !file.isFile())
        return QStringLiteral("it is not a regular file");
    // A file that does not exist yet is judged by the folder it would be made in.
    const QString checked = file.exists() ? path : file.absolutePath();
    if (::access(QFile::encodeName(checked).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

bool open(QFile &file, QString *problem)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *problem = file.errorString();
        return false;
    }
    return true;
}

} // namespace CsvFile
