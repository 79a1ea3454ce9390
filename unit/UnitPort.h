#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include "serial/PortPermission.h"

// The one owner of the unit's serial port. It knows which COM number the user chose, opens the
// port the unit's way (9600 baud, 8 data bits, no parity, one stop bit), closes it, and tells
// whoever listens every time that changes. The windows and the console ask it; nothing else
// opens or closes the unit's port.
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

    // The unit's port of this run.
    static UnitPort &instance();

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
    // Takes a new COM number, as the Ports window does at every change of its number: the port
    // chosen so far is closed first.
    void choose(qint16 portNumber);
    // The Ports window's text cannot be a port number (it lies outside -32767..32767): the port
    // is closed, the last valid number is kept, and open() opens nothing and says so with the
    // number as the text gave it.
    void chooseNothing(const QString &numberText);
    // Opens again a port whose device went away. False while it is still away.
    bool reopenLost();

    // The serial calls on the unit's port.
    [[nodiscard]] qint32 putc(quint8 byte);
    [[nodiscard]] qint32 getc();
    qint32 rxClear();

signals:
    // portNumber is the COM number the change concerns (for Closed, the port that closed).
    void changed(UnitPort::Change change, qint16 portNumber);

private:
    void portLost(qint32 index);
    void closeQuietly();

    qint16 m_index = 0;
    qint16 m_number = 0;
    QString m_unusableNumber; // set while the chosen text cannot be a port number
    PermissionNotice m_permissionNotice;
};
