#pragma once

#include "serial/SerialDevice.h"

#include <map>

// An in-memory device for tests and fuzzers: bytes written collect in sent(), bytes handed to
// receive() wait for the serial layer. A MemoryLine outlives the devices the layer makes and
// throws away, so a test can script a port across opens and closes.
struct MemoryLine
{
    bool present = true; // false: opening fails with SioNoDevice
    bool open = false;
    int opens = 0;        // how many times the port was opened
    int closes = 0;       // how many times an open port was closed
    QByteArray sent;      // every byte written, oldest first
    QByteArray incoming;  // received, not yet taken by the layer
    bool writable = true; // false: every write fails with SioWriteFailed
    // The line settings last configured (SioBaud, SioParms codes); -1 until set.
    qint32 baud = -1;
    qint32 parity = -1;
    qint32 stopBits = -1;
    qint32 dataBits = -1;
    class MemorySerialDevice *device = nullptr;

    void receive(const QByteArray &bytes); // the unit sends these
    void pull();                           // the cable is pulled: the device goes away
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

    void notifyReceived() { emit received(); }
    void notifyLost() { emit lost(); }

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
