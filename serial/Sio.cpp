/*
 * Keeps a table of ports by index, each entry owning its device, a capped receive buffer and a
 * count of bytes not yet handed over. SioReset, or OpenUnitPort with the unit's settings, has to
 * open a port before bytes can pass. From then on the device's signals fill the buffer, lower the
 * count or mark the port lost, and all but received() are passed on through sioEvents(). Nothing
 * locks the table, so calls have to come from one thread.
 */
#include "Sio.h"

#include "SerialDevice.h"
#include "SystemSerialDevice.h"

#include <map>

namespace {

// One port of the layer: its device while open, and the bytes received but not yet taken.
struct Port
{
    std::unique_ptr<SerialDevice> device;
    bool lost = false;          // the device went away while the port was open
    qint32 openFailure = SioOk; // why the latest SioReset could not open it
    QByteArray received;
    qsizetype capacity = 1024;
    qint64 pendingWrites = 0; // taken by SioPutc, not yet handed to the device

    bool isOpen() const { return device && device->isOpen(); }

    // Empties the device even when the buffer is full, so what does not fit is dropped here. With
    // a capacity of 1024 and 1020 bytes waiting, 10 new bytes leave room for 4, and the last 6 are
    // lost.
    void drain()
    {
        const QByteArray incoming = device->takeReceived();
        const qsizetype room = capacity - received.size();
        if (room > 0)
            received.append(incoming.left(room));
    }
};

SerialDeviceFactory &deviceFactory()
{
    static SerialDeviceFactory factory;
    return factory;
}

std::map<qint32, Port> &ports()
{
    static std::map<qint32, Port> all;
    return all;
}

bool validIndex(qint32 port)
{
    return port >= 0 && port <= SioHighestPortIndex;
}

// The open port at this index, or nullptr. A port whose device went away counts as closed.
Port *openPort(qint32 port)
{
    auto found = ports().find(port);
    if (found == ports().end() || !found->second.isOpen())
        return nullptr;
    return &found->second;
}

// Meant for a port that openPort refused: index 300 gives SioBadPortIndex, a closed COM1 gives
// SioPortNotOpen.
qint32 closedCode(qint32 port)
{
    return validIndex(port) ? SioPortNotOpen : SioBadPortIndex;
}

// An installed factory wins even when it returns null, which SioReset reports as SioNoDevice.
std::unique_ptr<SerialDevice> makeDevice(qint32 port)
{
    if (deviceFactory())
        return deviceFactory()(port);
    return makeSystemSerialDevice(port);
}

} // namespace

qint32 SioReset(qint32 port, qint32 rxQueueSize, qint32 txQueueSize)
{
    if (!validIndex(port))
        return SioBadPortIndex;
    if (rxQueueSize <= 0 || txQueueSize <= 0)
        return SioBadParameter;
    // Read before SioDone, which erases the entry and the mark with it. Both argument checks come
    // earlier still, so a bad call leaves an open port alone.
    const bool wasLost = SioPortLost(port);
    (void)SioDone(port); // whatever was open before is replaced

    Port &p = ports()[port];
    p.capacity = rxQueueSize;
    p.device = makeDevice(port);
    const qint32 result = p.device ? p.device->open() : SioNoDevice;
    if (result < 0) {
        // The entry stays without a device, so that SioOpenFailure and SioPortLost can still
        // answer.
        p.device.reset();
        p.lost = wasLost; // still gone: a later attempt may find it back
        p.openFailure = result;
        return result;
    }
    SerialDevice *device = p.device.get();
    // The handlers capture the index and look the entry up again, because it may have been erased
    // or replaced since. The device is also the context object, so the connections end with it.
    QObject::connect(device, &SerialDevice::received, device, [port] {
        if (Port *open = openPort(port))
            open->drain();
    });
    // The device has already closed itself, so openPort would not find it. The device object stays
    // in the entry, since it is still inside its own signal; the next SioReset or SioDone removes
    // it.
    QObject::connect(device, &SerialDevice::lost, device, [port] {
        auto found = ports().find(port);
        if (found == ports().end() || found->second.lost)
            return;
        found->second.lost = true;
        found->second.received.clear();
        found->second.pendingWrites = 0;
        emit sioEvents()->portLost(port);
    });
    QObject::connect(device, &SerialDevice::written, device, [port](qint64 count) {
        if (Port *open = openPort(port)) {
            // Clamped because SioTxDrain may have set the count to 0 before this signal arrives.
            open->pendingWrites = qMax<qint64>(0, open->pendingWrites - count);
            emit sioEvents()->bytesWritten(port, count);
        }
    });
    QObject::connect(device, &SerialDevice::writeFailed, device, [port] {
        if (Port *open = openPort(port)) {
            open->pendingWrites = 0;
            emit sioEvents()->writeFailed(port);
        }
    });
    QObject::connect(device, &SerialDevice::lineError, device, [port] {
        if (openPort(port))
            emit sioEvents()->lineError(port);
    });
    return SioOk;
}

qint32 SioBaud(qint32 port, qint32 baud)
{
    Port *p = openPort(port);
    if (!p)
        return closedCode(port);
    // A -1 leaves that setting as it is.
    return p->device->configure(baud, -1, -1, -1);
}

qint32 SioParms(qint32 port, qint32 parity, qint32 stopBits, qint32 dataBits)
{
    Port *p = openPort(port);
    if (!p)
        return closedCode(port);
    return p->device->configure(-1, parity, stopBits, dataBits);
}

qint32 SioPutc(qint32 port, qint32 byte)
{
    Port *p = openPort(port);
    if (!p)
        return closedCode(port);
    if (byte < 0 || byte > 255)
        return SioByteOutOfRange;
    // Counted before the write: a device that writes at once says so inside it.
    ++p->pendingWrites;
    const qint32 result = p->device->write(static_cast<quint8>(byte));
    if (result < 0) {
        // Looked up again, as the device may have been lost during the write. If writeFailed()
        // already set the count to 0, the clamp keeps it from becoming -1.
        if (Port *still = openPort(port))
            still->pendingWrites = qMax<qint64>(0, still->pendingWrites - 1);
    }
    return result;
}

qint64 SioTxPending(qint32 port)
{
    const Port *p = openPort(port);
    return p ? p->pendingWrites : 0;
}

bool SioTxDrain(qint32 port, int msecs)
{
    Port *p = openPort(port);
    if (!p)
        return false;
    if (p->pendingWrites == 0)
        return true;
    if (!p->device->waitForWritten(msecs))
        return false;
    // The device has handed everything over; its count may follow from the event loop.
    if (Port *still = openPort(port)) {
        still->pendingWrites = 0;
        return true;
    }
    return false;
}

qint32 SioGetc(qint32 port)
{
    Port *p = openPort(port);
    if (!p)
        return closedCode(port);
    // Fetches bytes whose received() signal the event loop has not delivered yet.
    p->drain();
    if (p->received.isEmpty())
        return SioNoData;
    const auto byte = static_cast<quint8>(p->received.front());
    p->received.remove(0, 1);
    return byte;
}

qint64 SioRxWaiting(qint32 port)
{
    Port *p = openPort(port);
    if (!p)
        return 0;
    p->drain();
    return p->received.size();
}

qint32 SioRxClear(qint32 port)
{
    Port *p = openPort(port);
    if (!p)
        return closedCode(port);
    // Unread bytes can sit in the device as well as in the buffer, so both are emptied.
    p->device->discardPendingInput();
    p->received.clear();
    return SioOk;
}

qint32 SioDone(qint32 port)
{
    if (!validIndex(port))
        return SioBadPortIndex;
    auto found = ports().find(port);
    if (found == ports().end())
        return SioPortNotOpen;
    // Taken before close(), after which it would always be false. A lost or never opened port
    // gives SioPortNotOpen, yet its entry is still erased.
    const bool wasOpen = found->second.isOpen();
    if (found->second.device)
        found->second.device->close();
    ports().erase(found);
    return wasOpen ? SioOk : SioPortNotOpen;
}

bool SioIsOpen(qint32 port)
{
    return openPort(port) != nullptr;
}

bool SioPortLost(qint32 port)
{
    auto found = ports().find(port);
    return found != ports().end() && found->second.lost;
}

qint32 SioOpenFailure(qint32 port)
{
    if (!validIndex(port))
        return SioBadPortIndex;
    auto found = ports().find(port);
    return found != ports().end() ? found->second.openFailure : SioOk;
}

SioEvents *sioEvents()
{
    static SioEvents events;
    return &events;
}

qint32 OpenUnitPort(qint16 portIndex)
{
    const qint32 reset = SioReset(portIndex, 1024, 1024);
    if (reset < 0)
        return reset;
    qint32 result = SioBaud(portIndex, 9600);
    if (result >= 0)
        result = SioParms(portIndex, 0, 0, 8);
    if (result < 0) {
        (void)SioDone(portIndex); // not usable for the unit at other settings
        // SioDone erased the entry, so this makes a new one without a device, just to keep the
        // reason for SioOpenFailure.
        ports()[portIndex].openFailure = result;
    }
    return result;
}

// Counts from the next SioReset; ports already open keep their device.
void setSerialDeviceFactory(SerialDeviceFactory factory)
{
    deviceFactory() = std::move(factory);
}

void resetSerialDeviceFactory()
{
    deviceFactory() = nullptr;
}

void SioCloseAll()
{
    for (auto &[index, port] : ports()) {
        if (port.device)
            port.device->close();
    }
    ports().clear();
}
