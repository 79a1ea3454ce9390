#pragma once

#include "SerialDevice.h"

#include <QByteArray>

#include <memory>

class QWinEventNotifier;

// A serial port through the Win32 communications functions (\\.\COMn), opened for overlapped
// I/O, so that no call waits on the line and nothing looks at the port on a timer.
//
// Reading: one read is always under way. It asks for the bytes the driver holds, or for one
// byte when it holds none, and so completes as soon as anything arrives; its completion wakes the
// event loop, which keeps the bytes, asks the driver for its line errors (framing, overrun,
// parity, a full input buffer: lineError()) and starts the next read. (WaitCommEvent would say
// the same, but under Wine it fails at once on a port backed by a pseudo-terminal.) A read that
// fails, on a port whose state can no longer be read, is a port that has gone away (USB adapter
// unplugged, the other end of a pseudo-terminal closed under Wine): it is closed at once and the
// device says it is lost.
//
// Writing: write() queues the byte and hands it to the driver unless a write is under way; a
// write's completion says how many bytes the driver took, which written() reports, and hands over
// what was queued meanwhile. A write the driver does not take within WriteTimeout fails: what it
// took is reported, the rest is dropped (writeFailed()).
class WinSerialDevice : public SerialDevice
{
    Q_OBJECT

public:
    // How long the driver may take to accept a write, in milliseconds.
    static constexpr int WriteTimeout = 100;
    // How long closing waits for queued bytes to leave, in milliseconds.
    static constexpr int CloseDrainTimeout = 500;

    explicit WinSerialDevice(qint32 portIndex, QObject *parent = nullptr);
    ~WinSerialDevice() override;
    WinSerialDevice(const WinSerialDevice &) = delete;
    WinSerialDevice &operator=(const WinSerialDevice &) = delete;

    qint32 open() override;
    qint32 configure(qint32 baud, qint32 parity, qint32 stopBits, qint32 dataBits) override;
    qint32 write(quint8 byte) override;
    QByteArray takeReceived() override;
    void discardPendingInput() override;
    void close() override;
    bool isOpen() const override;
    bool waitForWritten(int msecs) override;

    // The name given to CreateFile, e.g. \\.\COM3.
    QString devicePath() const { return m_path; }

private:
    struct Io; // an OVERLAPPED with its event and the buffer the driver fills or sends from

    void onReadDone();
    void onWriteDone();
    // Takes a finished read's bytes and starts the next; false when none had finished or the port
    // failed.
    bool finishRead();
    bool startRead();
    void cancelRead();
    // Takes a finished write's count, then hands over what is queued; false when none had
    // finished.
    bool finishWrite();
    bool startWrite();
    // What the driver holds and whether the line reported an error since the last look; false
    // when the port's state cannot be read (it has gone away).
    bool checkLine(quint32 *waiting);
    void dropQueuedWrites();
    // The port failed under us: close it and say so once the current call has returned.
    void lose();
    void closeHandle();

    QString m_path;
    void *m_handle; // a HANDLE; INVALID_HANDLE_VALUE while closed
    std::unique_ptr<Io> m_read;
    std::unique_ptr<Io> m_write;
    std::unique_ptr<QWinEventNotifier> m_readDone;
    std::unique_ptr<QWinEventNotifier> m_writeDone;
    bool m_reading = false; // a read is under way (or finished, not yet taken)
    bool m_writing = false; // the first m_write->size bytes of m_queued are with the driver
    int m_emptyReads = 0;   // reads in a row that brought nothing
    QByteArray m_pending;   // read from the port, not yet taken
    QByteArray m_queued;    // taken by write(), not yet accepted by the driver
};
