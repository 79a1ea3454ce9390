#include "HistoryFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace History {

bool appendWholeLine(const QString &file, QByteArray line, QString *error)
{
    const auto failed = [&](int code) {
        *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed(errno);

    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(code);
    }
    const off_t size = status.st_size;
    if (size > 0) {
        // When the last byte cannot be read, a line break too many costs only an empty line.
        char last = 0;
        if (::pread(fd, &last, 1, size - 1) != 1 || last != '\n')
            line.prepend('\n');
    }

    const ssize_t written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    const int writeError = errno;
    if (written != line.size()) {
        if (written > 0 && ::ftruncate(fd, size) != 0) {
            // Nothing more can be done; the reader shows the half line as not an entry.
        }
        ::close(fd);
        return failed(written < 0 ? writeError : ENOSPC);
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(code);
    }
    if (::close(fd) != 0)
        return failed(errno);
    return true;
}

} // namespace History
