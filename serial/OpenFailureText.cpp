#include "OpenFailureText.h"

#include "SioCodes.h"

QString openFailureText(qint32 code, const QString &device)
{
    switch (code) {
    case SioOk:
        return QString();
    case SioNoDevice:
        return QStringLiteral("Nothing at %1: is the cable or its adapter plugged in?").arg(device);
    case SioAccessDenied:
        return QStringLiteral("No access to %1: another program has it open, or this user may "
                              "not open it (on Linux, members of the group dialout may)")
            .arg(device);
    case SioOpenFailed:
        return QStringLiteral("%1 is not a serial port").arg(device);
    case SioBadParameter:
        return QStringLiteral("%1 does not take 9600 baud, 8 data bits, no parity, one stop bit")
            .arg(device);
    case SioBadPortIndex:
        return QStringLiteral("There is no port with this number");
    default:
        return QStringLiteral("%1 could not be opened (error %2)").arg(device).arg(code);
    }
}
