#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

#include "SioCodes.h"

class SerialDevice;

// The serial functions the program calls, by their library names. Every call names the port by
// its zero-based index (index n is COM n+1), returns at once and never throws.
//
// Receive buffer: SioReset's first size caps the bytes waiting to be taken by SioGetc
// (1024 for the unit's port). Bytes that arrive while the buffer is full are dropped, as a UART
// drops them on overrun; the bytes already waiting keep their order.

constexpr qint32 SioHighestPortIndex = 255; // COM256

[[nodiscard]] qint32 SioReset(qint32 port, qint32 rxQueueSize,
                              qint32 txQueueSize); // (re)opens the port
[[nodiscard]] qint32 SioBaud(qint32 port, qint32 baud);
// parity: 0 none, 1 odd, 2 even; stopBits: 0 one, 1 one and a half, 2 two; dataBits: 5 to 8.
[[nodiscard]] qint32 SioParms(qint32 port, qint32 parity, qint32 stopBits, qint32 dataBits);
[[nodiscard]] qint32 SioPutc(qint32 port, qint32 byte);
[[nodiscard]] qint32 SioGetc(qint32 port);
[[nodiscard]] qint32 SioRxClear(qint32 port);
[[nodiscard]] qint32 SioDone(qint32 port);

// True while the port is open: opened, not closed since, and its device still there.
bool SioIsOpen(qint32 port);

// True when the port's device went away while it was open (cable or adapter pulled). The port
// counts as not open from then on; a successful SioReset or a SioDone clear the mark.
bool SioPortLost(qint32 port);

// Why the latest SioReset of the port could not open it: SioNoDevice, SioAccessDenied,
// SioOpenFailed or another negative code. SioOk when it opened, when none was tried, and once the
// port is closed with SioDone.
qint32 SioOpenFailure(qint32 port);

// Bytes taken by SioPutc are sent only once the port's device has them (see SerialDevice.h).
// How many are still waiting for that, 0 for a port that is not open.
qint64 SioTxPending(qint32 port);
// Waits at most msecs for the port's pending bytes to be handed to its device (a failure or a
// lost device ends the wait). True when none is left. Meant for the last byte of an exchange.
bool SioTxDrain(qint32 port, int msecs);

// How many received bytes wait to be taken by SioGetc, 0 for a port that is not open.
qint64 SioRxWaiting(qint32 port);

// Tells whoever listens that a port's device went away, that bytes reached it, or that bytes
// could not be handed to it (they are dropped; the port stays open), or that the line reported a
// framing, overrun or parity error.
class SioEvents : public QObject
{
    Q_OBJECT

signals:
    void portLost(qint32 port);
    void bytesWritten(qint32 port, qint64 count);
    void writeFailed(qint32 port);
    void lineError(qint32 port);
};
SioEvents *sioEvents();

// Opens the unit's port at 9600 baud, 8 data bits, no parity, one stop bit. Returns 0 or more
// when the port is open with those settings, otherwise the first negative code of the three
// calls (a port that opened at another speed does not count as open: it is closed again).
[[nodiscard]] qint32 OpenUnitPort(qint16 portIndex);

// Where the layer gets its devices from. By default each index makes the system's device on
// the port's name (see SystemSerialDevice.h and PortNames.h); tests install a factory of
// in-memory devices.
using SerialDeviceFactory = std::function<std::unique_ptr<SerialDevice>(qint32 port)>;
void setSerialDeviceFactory(SerialDeviceFactory factory);
void resetSerialDeviceFactory();

// Closes every port and forgets them; for tests and orderly shutdown.
void SioCloseAll();
