#pragma once

#include "SerialDevice.h"

#include <QByteArray>
#include <QTimer>

// A serial port through the Win32 communications functions (\\.\COMn).
//
// The port is opened for plain, non-overlapped I/O with time-outs that make a read return at
// once with whatever has arrived, so no call waits on the line; takeReceived() reads the port
// itself. While the port is open a short precise timer looks at it: it says when bytes came in
// and notices a port that has gone away (USB adapter unplugged, the other end of a
// pseudo-terminal closed under Wine), on which ClearCommError and ReadFile fail. The port is
// then closed at once, the timer stops, and the device says it is lost.
//
// A byte is written synchronously: write() returns success only once WriteFile says the byte was
// taken, and a port that takes nothing within a short time-out fails the write.
class WinSerialDevice : public SerialDevice
{
    Q_OBJECT

public:
    // How often an open port is looked at, in milliseconds.
    static constexpr int PollInterval = 10;
    // How long WriteFile may wait for one byte to be taken, in milliseconds.
    static constexpr int WriteTimeout = 100;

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

    // The name given to CreateFile, e.g. \\.\COM3.
    QString devicePath() const { return m_path; }

private:
    void poll();
    // Moves what the port holds into m_pending; false when the port failed.
    bool readAvailable();
    // The port failed under us: close it and say so once the current call has returned.
    void lose();

    QString m_path;
    void *m_handle;       // a HANDLE; INVALID_HANDLE_VALUE while closed
    QByteArray m_pending; // read from the port, not yet taken
    QTimer m_poll;
};
