#include "UnitLine.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// While no program has the slave side open, the master reports a hang-up.
constexpr int PcBackCheckMs = 20;

} // namespace

UnitLine::UnitLine(QObject *parent) : QObject(parent)
{
    m_pcBack.setInterval(PcBackCheckMs);
    connect(&m_pcBack, &QTimer::timeout, this, &UnitLine::checkPcIsBack);
}

UnitLine::~UnitLine()
{
    hangUp();
}

bool UnitLine::open(QString *error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        *error = QStringLiteral("cannot open a pseudo-terminal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_device = QString::fromLocal8Bit(ptsname(m_master));
    // Raw bytes both ways and no echo, as on a serial cable, also before the PC sets the line up.
    termios settings{};
    tcgetattr(m_master, &settings);
    cfmakeraw(&settings);
    tcsetattr(m_master, TCSANOW, &settings);

    m_reader = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, &UnitLine::readAvailable);
    return true;
}

bool UnitLine::makeLink(const QString &path, QString *error)
{
    const QFileInfo existing(path);
    if (existing.isSymLink()) {
        QFile::remove(path);
    } else if (existing.exists()) {
        *error = QStringLiteral("%1 exists and is not a link").arg(path);
        return false;
    }
    if (!QFile::link(m_device, path)) {
        *error = QStringLiteral("cannot make the link %1").arg(path);
        return false;
    }
    m_link = path;
    return true;
}

bool UnitLine::write(quint8 byte)
{
    const char c = static_cast<char>(byte);
    return m_master >= 0 && ::write(m_master, &c, 1) == 1;
}

void UnitLine::hangUp()
{
    m_pcBack.stop();
    if (!m_link.isEmpty() && QFileInfo(m_link).symLinkTarget() == m_device)
        QFile::remove(m_link);
    m_link.clear();
    if (m_master < 0)
        return;
    delete m_reader;
    m_reader = nullptr;
    ::close(m_master);
    m_master = -1;
}

void UnitLine::readAvailable()
{
    QByteArray bytes;
    for (;;) {
        char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EIO) {
            // The PC closed its port. Stop listening, or the hang-up would wake us without
            // end, and look now and then for the port being opened again.
            m_reader->setEnabled(false);
            m_pcBack.start();
        }
        break;
    }
    if (!bytes.isEmpty())
        emit received(bytes);
}

void UnitLine::checkPcIsBack()
{
    pollfd line{m_master, POLLIN, 0};
    if (m_master < 0 || ::poll(&line, 1, 0) < 0 || (line.revents & POLLHUP))
        return;
    m_pcBack.stop();
    m_reader->setEnabled(true);
    readAvailable();
}
