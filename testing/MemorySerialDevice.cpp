/*
 * Plays a serial device in memory, so that a test can act as the unit and see what the serial
 * layer sent. A MemoryLine holds the state of the cable and port across opens; a
 * MemorySerialDevice refers to one line and turns its changes into the signals of SerialDevice.
 * The line points back at its device, and clears or checks that pointer before signalling.
 * MemoryPorts and MemoryDevices own the lines and install a factory that hands out devices on them
 * by port number or by path.
 */
#include "MemorySerialDevice.h"

#include "serial/PortNames.h"
#include "serial/Sio.h"

#include <QTimer>

#include <utility>

// Bytes sent while the port is closed are dropped.
void MemoryLine::receive(const QByteArray &bytes)
{
    if (!open)
        return;
    incoming.append(bytes);
    if (device)
        device->notifyReceived();
}

void MemoryLine::pull()
{
    // Set even when the port is closed, so the next open() fails. The open flag drops before the
    // signal, so a slot finds the port closed, and a later close() does not count it twice.
    present = false;
    if (open && device) {
        open = false;
        ++closes;
        device->notifyLost();
    }
}

void MemoryLine::garble()
{
    if (open && device)
        device->notifyLineError();
}

void MemoryLine::completeWrites()
{
    // Emptied before the signal, so bytes a slot writes in response wait for the next call instead
    // of being counted in this one.
    const QByteArray bytes = std::exchange(queued, {});
    if (bytes.isEmpty())
        return;
    sent.append(bytes);
    if (open && device)
        device->notifyWritten(bytes.size());
}

MemorySerialDevice::MemorySerialDevice(MemoryLine &line, QObject *parent)
    : SerialDevice(parent), m_line(line)
{
    m_line.device = this;
}

MemorySerialDevice::~MemorySerialDevice()
{
    // A newer device may have taken over the line; its pointer must stay.
    if (m_line.device == this)
        m_line.device = nullptr;
}

qint32 MemorySerialDevice::open()
{
    if (!m_line.present)
        return SioNoDevice;
    if (m_line.open)
        return SioAccessDenied;
    m_line.open = true;
    // Writes held over from an earlier opening are dropped, while incoming is kept.
    m_line.queued.clear();
    ++m_line.opens;
    return SioOk;
}

qint32 MemorySerialDevice::configure(qint32 baud, qint32 parity, qint32 stopBits, qint32 dataBits)
{
    // -1 leaves a setting as it is, as for a real device.
    for (auto [value, setting] : {std::pair{baud, &m_line.baud},
                                  {parity, &m_line.parity},
                                  {stopBits, &m_line.stopBits},
                                  {dataBits, &m_line.dataBits}}) {
        if (value != -1)
            *setting = value;
    }
    return SioOk;
}

qint32 MemorySerialDevice::write(quint8 byte)
{
    if (!m_line.writable)
        return SioWriteFailed;
    if (m_line.failsTakenWrites) {
        m_line.queued.append(static_cast<char>(byte));
        // Deferred so the caller sees SioOk first. Three writes schedule three calls; the first
        // clears the queue and the others find nothing to report.
        QTimer::singleShot(0, this, &MemorySerialDevice::reportFailedWrites);
        return SioOk;
    }
    if (m_line.holdWrites || m_line.failsWhileWaited) {
        m_line.queued.append(static_cast<char>(byte));
        return SioOk;
    }
    m_line.sent.append(static_cast<char>(byte));
    emit written(1);
    return SioOk;
}

void MemorySerialDevice::reportFailedWrites()
{
    if (m_line.queued.isEmpty() || !isOpen())
        return;
    m_line.queued.clear();
    emit writeFailed();
}

bool MemorySerialDevice::waitForWritten(int msecs)
{
    Q_UNUSED(msecs);
    if (m_line.pulledWhileWaited)
        m_line.pull();
    if (!isOpen())
        return false;
    if (m_line.failsWhileWaited) {
        // Reports a failure only if bytes were queued, yet returns true while the port stays open.
        const bool failed = !std::exchange(m_line.queued, {}).isEmpty();
        if (failed)
            emit writeFailed();
        return isOpen();
    }
    if (m_line.failsTakenWrites)
        reportFailedWrites();
    return m_line.queued.isEmpty() && isOpen() && !m_line.failsTakenWrites;
}

QByteArray MemorySerialDevice::takeReceived()
{
    return std::exchange(m_line.incoming, {});
}

void MemorySerialDevice::discardPendingInput()
{
    m_line.discardedUnread.append(std::exchange(m_line.incoming, {}));
}

void MemorySerialDevice::close()
{
    if (m_line.open) {
        m_line.open = false;
        ++m_line.closes;
    }
}

bool MemorySerialDevice::isOpen() const
{
    // An open line is not enough: it may be another device that opened it.
    return m_line.open && m_line.device == this;
}

MemoryPorts::MemoryPorts()
{
    SioCloseAll();
    setSerialDeviceFactory([this](qint32 port) -> std::unique_ptr<SerialDevice> {
        return std::make_unique<MemorySerialDevice>(m_lines[port]);
    });
}

MemoryPorts::~MemoryPorts()
{
    // The devices refer to lines in m_lines and the factory captures this, so both must go before
    // the members do.
    SioCloseAll();
    resetSerialDeviceFactory();
}

MemoryDevices::MemoryDevices()
{
    SioCloseAll();
    setSerialDeviceFactory([this](qint32 port) -> std::unique_ptr<SerialDevice> {
        return std::make_unique<MemorySerialDevice>(m_lines[unitPortName(port)]);
    });
    setSystemSerialPortsSource([this] { return listed; });
}

MemoryDevices::~MemoryDevices()
{
    SioCloseAll();
    resetSerialDeviceFactory();
    resetSystemSerialPortsSource();
}

MemoryLine &MemoryDevices::plug(const QString &path, const QString &byIdName)
{
    SerialPortEntry entry;
    entry.path = path;
    entry.adapter = true;
    entry.byIdName = byIdName;
    listed.append(entry);
    // A path used before gets its old line back, with its counts and sent bytes.
    MemoryLine &plugged = m_lines[path];
    plugged.present = true;
    return plugged;
}

void MemoryDevices::unplug(const QString &path)
{
    // Delisted first, so a slot on the lost signal no longer finds the port in the list.
    listed.removeIf([&](const SerialPortEntry &entry) { return entry.path == path; });
    m_lines[path].pull();
}
