#pragma once

#include "SerialDevice.h"

#include <QSerialPort>
#include <QTimer>

// A real serial port through QSerialPort.
//
// When the device goes away (cable or USB adapter pulled, the other end of a pseudo-terminal
// closed) QSerialPort reports a read, write or resource error and, unless the port is closed,
// keeps reporting it in a tight loop. So such an error from a device that has hung up closes the
// port at once and the device says it is lost; from then on the layer treats the port as not
// open. A write error from a device that has not hung up drops the bytes still queued and says
// so (writeFailed); read errors from such a device are passing and leave the port open.
//
// Newer Qt (6.8, and some 6.5 to 6.7 releases) reports no error at all when the other end goes
// away, not until something is written; a port that is only read from would stay open on a dead
// line. So with such a Qt, while the port is open, the device also looks for a hang-up itself
// twice a second.
class QtSerialDevice : public SerialDevice
{
    Q_OBJECT

public:
    explicit QtSerialDevice(qint32 portIndex, QObject *parent = nullptr);
    ~QtSerialDevice() override;

    qint32 open() override;
    qint32 configure(qint32 baud, qint32 parity, qint32 stopBits, qint32 dataBits) override;
    qint32 write(quint8 byte) override;
    QByteArray takeReceived() override;
    void discardPendingInput() override;
    void close() override;
    bool isOpen() const override;
    bool waitForWritten(int msecs) override;

private:
    void onError(QSerialPort::SerialPortError error);
    bool hasHungUp() const; // the device reports a hang-up or an error condition
    void checkForHangUp();
    void closeLostPort();

    QSerialPort m_port;
    QTimer m_hangUpCheck;
};
