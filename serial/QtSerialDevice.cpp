#include "QtSerialDevice.h"

#include <QLibraryInfo>
#include <QVersionNumber>

#include "PortNames.h"
#include "SioCodes.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// How soon a hang-up that Qt keeps quiet about is noticed: within a second, the period of the
// slowest exchange, for one poll() of a few microseconds each time.
constexpr int HangUpCheckMs = 500;

} // namespace

// Qt 6.4 reports a hang-up as an error at once; from 6.5 on (back-ported in some 6.5 to 6.7
// releases, always in 6.8) it says nothing until a write fails. An idle window on the older Qt
// is spared the check's wake-ups.
bool qtReportsHangUps(const QVersionNumber &qtVersion)
{
    return qtVersion < QVersionNumber(6, 5);
}

QtSerialDevice::QtSerialDevice(qint32 portIndex, QObject *parent) : SerialDevice(parent)
{
    m_devicePath = unitPortName(portIndex);
    m_port.setPortName(m_devicePath);
    // A name without a folder is one in /dev, as QSerialPort takes it.
    if (!m_devicePath.isEmpty() && !m_devicePath.startsWith(u'/'))
        m_devicePath.prepend(QStringLiteral("/dev/"));
    connect(&m_port, &QSerialPort::readyRead, this, &SerialDevice::received);
    connect(&m_port, &QSerialPort::bytesWritten, this, &SerialDevice::written);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialDevice::onError);
    m_hangUpCheck.setInterval(HangUpCheckMs);
    connect(&m_hangUpCheck, &QTimer::timeout, this, &QtSerialDevice::checkForHangUp);
}

QtSerialDevice::~QtSerialDevice()
{
    m_port.close();
    unlockDevice();
}

qint32 QtSerialDevice::open()
{
    if (!lockDevice())
        return SioAccessDenied;
    if (m_port.open(QIODevice::ReadWrite)) {
        m_port.setFlowControl(QSerialPort::NoFlowControl);
#ifdef Q_OS_UNIX
        if (!qtReportsHangUps(QLibraryInfo::version()))
            m_hangUpCheck.start();
#endif
        return SioOk;
    }
    unlockDevice();
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return SioNoDevice;
    case QSerialPort::PermissionError:
        return SioAccessDenied;
    default:
        return SioOpenFailed;
    }
}

qint32 QtSerialDevice::configure(qint32 baud, qint32 parity, qint32 stopBits, qint32 dataBits)
{
    if (baud != -1 && (baud <= 0 || !m_port.setBaudRate(baud)))
        return SioBadParameter;

    if (parity != -1) {
        static constexpr QSerialPort::Parity parities[] = {
            QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity};
        if (parity < 0 || parity > 2 || !m_port.setParity(parities[parity]))
            return SioBadParameter;
    }
    if (stopBits != -1) {
        static constexpr QSerialPort::StopBits stops[] = {
            QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
        if (stopBits < 0 || stopBits > 2 || !m_port.setStopBits(stops[stopBits]))
            return SioBadParameter;
    }
    if (dataBits != -1) {
        if (dataBits < 5 || dataBits > 8 ||
            !m_port.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)))
            return SioBadParameter;
    }
    return SioOk;
}

qint32 QtSerialDevice::write(quint8 byte)
{
    const char c = static_cast<char>(byte);
    return m_port.write(&c, 1) == 1 ? SioOk : SioWriteFailed;
}

QByteArray QtSerialDevice::takeReceived()
{
    return m_port.readAll();
}

void QtSerialDevice::discardPendingInput()
{
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
}

void QtSerialDevice::close()
{
    // Bytes still queued in the port go to the device first: a '9' written just before the
    // window closes must not be lost.
    if (m_port.isOpen())
        m_port.flush();
    m_hangUpCheck.stop();
    m_port.close();
    unlockDevice();
}

bool QtSerialDevice::isOpen() const
{
    return m_port.isOpen();
}

bool QtSerialDevice::waitForWritten(int msecs)
{
    if (!m_port.isOpen())
        return false;
    if (m_port.bytesToWrite() > 0)
        m_port.waitForBytesWritten(msecs);
    return m_port.isOpen() && m_port.bytesToWrite() == 0;
}

bool QtSerialDevice::hasHungUp() const
{
#ifndef Q_OS_UNIX
    return true; // Windows reports a vanished device with its own errors
#else
    pollfd device{static_cast<int>(m_port.handle()), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&device, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready < 0 || (device.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#endif
}

void QtSerialDevice::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        if (!m_port.isOpen())
            break;
        // A wake-up that finds nothing to read is reported as a read error too (seen on a busy
        // machine, with the device there and no byte waiting); that is no hang-up.
        if (!hasHungUp()) {
            m_port.clearError();
            if (error == QSerialPort::WriteError) {
                // The byte stays queued and would be tried again and again: drop what is queued,
                // and let the exchange that wrote it know it did not go.
                m_port.clear(QSerialPort::Output);
                emit writeFailed();
            }
            break;
        }
        closeLostPort();
        break;
    default:
        break;
    }
}

void QtSerialDevice::checkForHangUp()
{
    if (m_port.isOpen() && hasHungUp())
        closeLostPort();
}

void QtSerialDevice::closeLostPort()
{
    m_hangUpCheck.stop();
    m_port.close();
    unlockDevice();
    emit lost();
}

bool QtSerialDevice::lockDevice()
{
#ifdef Q_OS_UNIX
    unlockDevice();
    // Read-only and non-blocking: this descriptor only holds the lock, and must not wait for a
    // carrier or become anyone's controlling terminal.
    m_lock = ::open(QFile::encodeName(m_devicePath).constData(),
                    O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_lock < 0)
        return true; // missing, not permitted, held with TIOCEXCL: Qt's open says which
    int locked;
    do {
        locked = ::flock(m_lock, LOCK_EX | LOCK_NB);
    } while (locked < 0 && errno == EINTR);
    if (locked == 0)
        return true;
    const bool heldElsewhere = errno == EWOULDBLOCK;
    unlockDevice();
    // A file system without locks leaves the open to the other guards.
    return !heldElsewhere;
#else
    return true;
#endif
}

void QtSerialDevice::unlockDevice()
{
#ifdef Q_OS_UNIX
    if (m_lock >= 0)
        ::close(m_lock); // the lock goes with its descriptor
    m_lock = -1;
#endif
}
