/*
 * Decides whether a path can take the CSV, and opens it without waiting on what is there.
 * whyNotWritable asks by path, so its answer may be out of date once open runs; open therefore
 * asks again of the descriptor it already holds, which can no longer be swapped for something
 * else. Both word a refusal through notRegular and a failed call through systemError.
 */
#include "CsvFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CsvFile {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a file that is not a regular one is, in words; empty for a regular file.
QString notRegular(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

} // namespace

QString whyNotWritable(const QString &path)
{
    QByteArray checked = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::stat(checked.constData(), &status) == 0) {
        if (const QString kind = notRegular(status.st_mode); !kind.isEmpty())
            return kind;
    } else if (errno == ENOENT) {
        // Nothing is there yet, so the folder must take a new file: for logs/a.csv it is logs that
        // is checked.
        checked = QFile::encodeName(QFileInfo(path).absolutePath());
    } else {
        return systemError(errno);
    }
    if (::access(checked.constData(), W_OK) != 0)
        return systemError(errno);
    return QString();
}

bool open(QFile &file, QString *problem)
{
    // O_NONBLOCK makes opening a pipe without a reader fail at once instead of waiting for one.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *problem = systemError(errno);
        return false;
    }
    // Emptied only once it is known to be a regular file.
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        *problem = systemError(errno);
    } else if (const QString kind = notRegular(status.st_mode); !kind.isEmpty()) {
        *problem = kind;
    } else if (::ftruncate(fd, 0) != 0) {
        *problem = systemError(errno);
    } else if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        *problem = file.errorString();
    } else {
        // The QFile now owns the descriptor and closes it; the failed branches fall through to the
        // close below.
        return true;
    }
    ::close(fd);
    return false;
}

} // namespace CsvFile
