#pragma once

#include "serial/SerialDevice.h"
#include "serial/SystemPorts.h"

#include <map>

// An in-memory device for tests and fuzzers: bytes written collect in sent(), bytes handed to
// receive() wait for the serial layer. A MemoryLine outlives the devices the layer makes and
// throws away, so a test can script a port across opens and closes.
//
// Bytes put straight into `incoming` while the port is closed wait in the device, as bytes in a
// driver's queue do, until the layer takes them or discards them (SioRxClear): opening does not.
struct MemoryLine
{
    bool present = true; // false: opening fails with SioNoDevice
    bool open = false;
    int opens = 0;        // how many times the port was opened
    int closes = 0;       // how many times an open port was closed
    QByteArray sent;      // every byte written, oldest first
    QByteArray incoming;  // received, not yet taken by the layer
    bool writable = true; // false: every write fails with SioWriteFailed
    // true: every write is taken (SioOk) but never reaches the line, and the device reports the
    // failure from the event loop or when waited for, as a port with a lasting write error does.
    bool failsTakenWrites = false;
    // true: written bytes wait in `queued` until completeWrites(), as in a driver that has not
    // taken them yet. Otherwise a byte reaches the line within write().
    bool holdWrites = false;
    QByteArray queued;
    bool pulledWhileWaited = false; // true: the cable is pulled while a write is waited for
    // true: the bytes a wait is for do not reach the line; the device reports the failure during
    // the wait and still says its bytes are handed over, as a driver may that fails a write
    // while it drains.
    bool failsWhileWaited = false;
    QByteArray discardedUnread; // received bytes discarded by discardPendingInput(), oldest first
    // The line settings last configured (SioBaud, SioParms codes); -1 until set.
    qint32 baud = -1;
    qint32 parity = -1;
    qint32 stopBits = -1;
    qint32 dataBits = -1;
    class MemorySerialDevice *device = nullptr;

    void receive(const QByteArray &bytes); // the unit sends these
    void pull();                           // the cable is pulled: the device goes away
    void garble();                         // the line reports a framing, overrun or parity error
    void completeWrites();                 // the held bytes reach the line
};

class MemorySerialDevice : public SerialDevice
{
    Q_OBJECT

public:
    explicit MemorySerialDevice(MemoryLine &line, QObject *parent = nullptr);
    ~MemorySerialDevice() override;

    qint32 open() override;
    qint32 configure(qint32 baud, qint32 parity, qint32 stopBits, qint32 dataBits) override;
    qint32 write(quint8 byte) override;
    QByteArray takeReceived() override;
    void discardPendingInput() override;
    void close() override;
    bool isOpen() const override;
    bool waitForWritten(int msecs) override;

    void notifyReceived() { emit received(); }
    void notifyLost() { emit lost(); }
    void notifyWritten(qint64 count) { emit written(count); }
    void notifyLineError() { emit lineError(); }
    void reportFailedWrites();

private:
    MemoryLine &m_line;
};

// A set of memory lines by port index, installed as the serial layer's device factory for the
// lifetime of the object.
class MemoryPorts
{
public:
    MemoryPorts();
    ~MemoryPorts();
    MemoryPorts(const MemoryPorts &) = delete;
    MemoryPorts &operator=(const MemoryPorts &) = delete;

    MemoryLine &line(qint32 port) { return m_lines[port]; }

private:
    std::map<qint32, MemoryLine> m_lines; // node-based: references stay valid
};

// Memory lines by device path, with the system's list of serial ports given by the test: the
// layer finds COM n's device by the usual rule (PortNames.h) on that list and opens the line of
// that path. Adapters can be plugged in and out and come back under another name. Installed as
// the device factory and the system's list for the lifetime of the object; the environment's
// OMBREL_COMn variables must not be set.
class MemoryDevices
{
public:
    MemoryDevices();
    ~MemoryDevices();
    MemoryDevices(const MemoryDevices &) = delete;
    MemoryDevices &operator=(const MemoryDevices &) = delete;

    MemoryLine &line(const QString &path) { return m_lines[path]; }
    // The ports the system lists, in the order it lists them.
    QList<SerialPortEntry> listed;
    // Adds an adapter to the list (its line present), e.g. plug("/dev/ttyUSB0", "usb-A").
    MemoryLine &plug(const QString &path, const QString &byIdName);
    // Takes the port off the list and pulls its line.
    void unplug(const QString &path);

private:
    std::map<QString, MemoryLine> m_lines;
};
