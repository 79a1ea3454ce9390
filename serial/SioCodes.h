#pragma once

#include <QtGlobal>

// Result codes of the serial functions. 0 or more means success (SioGetc: the byte itself);
// every failure is one of these negative values, shown to the user as a plain number.
enum SioCode : qint32
{
    SioOk = 0,
    SioNoData = -1,         // SioGetc: no received byte is waiting
    SioPortNotOpen = -2,    // the port was never opened, was closed, or its device went away
    SioBadPortIndex = -3,   // port index below 0 or above the highest COM number supported
    SioByteOutOfRange = -4, // SioPutc: value outside 0..255; nothing was sent
    SioBadParameter = -5,   // a baud rate, parity, stop bit or data bit value not supported
    SioNoDevice = -6,       // no device behind the port's name
    SioAccessDenied = -7,   // no permission, or another program holds the port
    SioOpenFailed = -8,     // the device exists but could not be opened as a serial port
    SioWriteFailed = -9,    // the byte could not be handed to the device
};
