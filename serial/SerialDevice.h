#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

// One serial device as the serial layer sees it: opened, configured, written a byte at a time,
// and drained of whatever arrived. The layer keeps the receive buffer itself; a device only
// says when bytes came in and when it went away (cable pulled, adapter unplugged).
//
// QtSerialDevice talks to a real port; MemorySerialDevice lets tests and fuzzers script a unit.
class SerialDevice : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // All of these return 0 on success or a negative code from SioCodes.h.
    virtual qint32 open() = 0;
    virtual qint32 configure(qint32 baud, qint32 parity, qint32 stopBits, qint32 dataBits) = 0;
    virtual qint32 write(quint8 byte) = 0;
    virtual QByteArray takeReceived() = 0; // everything received since the last call
    virtual void discardPendingInput() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

signals:
    void received(); // bytes are waiting in takeReceived()
    void lost();     // the device went away; it is closed now
};
