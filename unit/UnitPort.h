#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include "serial/PortNames.h"
#include "serial/PortPermission.h"

// The one owner of the unit's serial port. It knows which COM number the user chose, opens the
// port the unit's way (9600 baud, 8 data bits, no parity, one stop bit), closes it, and tells
// whoever listens every time that changes. The windows and the console ask it; nothing else
// opens or closes the unit's port. Each program's main() makes one and hands it down.
//
// It remembers the device it opened (its by-id name, or what its path led to, see PortNames.h): a
// port whose device went away is opened again only on that device. Should the COM number lead to
// another device by then (two adapters, the first one unplugged; a path named by OMBREL_COMn or
// --device that now leads to another pseudo-terminal or adapter), nothing is opened until the
// user chooses it with the Ports window's OK, which opens whatever the number leads to.
class UnitPort : public QObject
{
    Q_OBJECT

public:
    enum class Change
    {
        Opened,   // open() succeeded
        Closed,   // close(), or a new number chosen while the port was open
        Lost,     // the device went away (cable or adapter pulled)
        Reopened, // a lost port came back with reopenLost()
    };
    Q_ENUM(Change)

    // What an attempt to open the port came to, as the windows show it.
    struct Outcome
    {
        bool opened = false;
        QString text;   // "Port Open n" or "Could not open Port n"
        QString reason; // why it would not open, for a tooltip; empty when it opened
        // What the user can do about it, to show in a message: given the first time in a run
        // that the port exists but this user may not open it. Empty otherwise.
        QString advice;
    };

    explicit UnitPort(QObject *parent = nullptr);
    ~UnitPort() override;

    qint16 PortIndex() const { return m_index; } // zero-based; 0 is COM1
    qint16 PortNumber() const { return m_number; }

    bool isOpen() const;
    bool isLost() const;

    // Selects COM1 and opens it, as the main window does whenever it loads.
    Outcome openFirstPort();
    // Opens the chosen port and clears its receive buffer.
    Outcome open();
    // Closes the port, as the main window does when it closes.
    void close();
    // As the program ends: closes the port, and any other the serial layer still holds, without
    // telling anyone.
    void closeAllPorts();
    // Takes a new COM number, as the Ports window does at every change of its number: the port
    // chosen so far is closed first.
    void choose(qint16 portNumber);
    // The Ports window's text cannot be a port number (it lies outside -32767..32767): the port
    // is closed, the last valid number is kept, and open() opens nothing and says so with the
    // number as the text gave it.
    void chooseNothing(const QString &numberText);
    // Opens again a port whose device went away, on that device only. Opened when the port was
    // not lost. Otherwise its text says what is true for the status line: the device is still
    // away ("Port n lost, check the cable"), the number leads to another device now, or the
    // device is back but would not open (with the advice, the first time it is about permission).
    Outcome reopenLost();
    // The device the port was last opened on; empty before the first open.
    const ComDevice &openedDevice() const { return m_device; }

    // The serial calls on the unit's port.
    [[nodiscard]] qint32 putc(quint8 byte);
    [[nodiscard]] qint32 getc();
    qint32 rxClear();
    // Received bytes waiting to be taken by getc.
    qint64 bytesWaiting() const;

    // Bytes sent: taken by putc, and handed to the device (counted from the device's word, so a
    // byte counts as sent only once it has left the program). Both only grow during a run.
    qint64 bytesTaken() const { return m_taken; }
    qint64 bytesWritten() const { return m_written; }
    // How many times bytes could not be handed to the device; only grows.
    int writeFailures() const { return m_writeFailures; }
    // How many times the line reported a framing, overrun or parity error; only grows.
    int lineErrors() const { return m_lineErrors; }
    // Waits at most msecs for every byte taken to be handed to the device; true when it was.
    // For the last byte of an exchange, so that "sent" is said only of what was sent.
    [[nodiscard]] bool finishWriting(int msecs);

signals:
    // portNumber is the COM number the change concerns (for Closed, the port that closed).
    void changed(UnitPort::Change change, qint16 portNumber);

private:
    void portLost(qint32 index);
    void closeQuietly();
    QString numberText() const;
    QString anotherDeviceReason(const ComDevice &now) const;

    qint16 m_index = 0;
    qint16 m_number = 0;
    QString m_unusableNumber; // set while the chosen text cannot be a port number
    PermissionNotice m_permissionNotice;
    ComDevice m_device; // what the port was last opened on
    qint64 m_taken = 0;
    qint64 m_written = 0;
    int m_writeFailures = 0;
    int m_lineErrors = 0;
};
