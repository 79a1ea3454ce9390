#pragma once

#include "SerialDevice.h"

#include <QSerialPort>
#include <QTimer>

class QVersionNumber;

// Whether a Qt of this version reports a hang-up by itself; with any other, the device looks for
// one while its port is open.
bool qtReportsHangUps(const QVersionNumber &qtVersion);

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
//
// One program per device: Qt's lock file is named after the path it was given, and TIOCEXCL does
// not stop root, so neither stops a second program that reaches the device by another name or
// runs as root. So before Qt opens the port, the device takes an exclusive flock on a descriptor
// of its own and holds it while the port is open; that lock meets every name of the device and
// every user. A device another program has locked (another ombrel, picocom) is not opened at all
// (SioAccessDenied), so its line settings are not touched.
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
    bool lockDevice(); // false when another program holds the device's lock
    void unlockDevice();

    QSerialPort m_port;
    QTimer m_hangUpCheck;
    QString m_devicePath;
    int m_lock = -1; // the descriptor holding the device's lock while the port is open
};
