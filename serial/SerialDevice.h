#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

// One serial device as the serial layer sees it: opened, configured, written a byte at a time,
// and drained of whatever arrived. The layer keeps the receive buffer itself; a device only
// says when bytes came in and when it went away (cable pulled, adapter unplugged).
//
// Writing: write() takes a byte for sending; it has been sent only once the device says so with
// written() (the bytes handed to the system's driver, QSerialPort's bytesWritten). A device that
// writes at once may emit written() inside write(); one that queues emits it later from the
// event loop. A byte that cannot be handed over ends in writeFailed(): every byte still queued is
// dropped, and the device stays open (a device that went away says lost() instead).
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
    // Waits at most msecs for the bytes taken by write() to be handed over. True when none is
    // left; false on a timeout or a failure (which writeFailed() or lost() also tell). A device
    // that writes at once has nothing to wait for.
    virtual bool waitForWritten(int msecs)
    {
        Q_UNUSED(msecs);
        return isOpen();
    }

signals:
    void received();            // bytes are waiting in takeReceived()
    void lost();                // the device went away; it is closed now
    void written(qint64 count); // this many bytes taken by write() were handed over, oldest first
    void writeFailed();         // bytes could not be handed over; the rest queued were dropped
    // The line reported a framing, overrun or parity error: what arrived around it cannot be
    // trusted. The device stays open.
    void lineError();
};
