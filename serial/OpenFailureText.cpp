/*
 * Turns the code of a failed open into a sentence that names the device. Most codes map straight
 * to a text; a denied access is looked into further, first at the device's permissions and then at
 * the programs that hold it.
 */
#include "OpenFailureText.h"

#include "DeviceHolders.h"
#include "PortPermission.h"
#include "SioCodes.h"

namespace {

QString accessDeniedText(const QString &device)
{
    // Permission comes before holders, because a user who may not open the device needs to hear
    // that whether or not a program has it open.
    if (lacksPermission(device)) {
        if (const std::optional<DevicePermission> permission = devicePermission(device)) {
            if (permission->groupMayOpen)
                return QStringLiteral("No access to %1: only members of the group %2 may open it")
                    .arg(device, permission->group);
            return QStringLiteral("No access to %1: only its owner, %2, may open it")
                .arg(device, permission->owner);
        }
    }
    // This user may read and write it, so it is taken: by whom, where the system tells.
    if (const QString holders = inUseText(deviceHolders(device)); !holders.isEmpty())
        return QStringLiteral("No access to %1: %2").arg(device, holders);
    // Reached when no holder could be named, for instance when it is another user's process whose
    // descriptors cannot be read.
    return QStringLiteral("No access to %1: another program has it open").arg(device);
}

} // namespace

QString openFailureText(qint32 code, const QString &device)
{
    switch (code) {
    case SioOk:
        return QString();
    case SioNoDevice:
        return QStringLiteral("Nothing at %1: is the cable or its adapter plugged in?").arg(device);
    case SioAccessDenied:
        return accessDeniedText(device);
    case SioOpenFailed:
        return QStringLiteral("%1 is not a serial port").arg(device);
    case SioBadParameter:
        return QStringLiteral("%1 does not take 9600 baud, 8 data bits, no parity, one stop bit")
            .arg(device);
    case SioBadPortIndex:
        return QStringLiteral("There is no port with this number");
    // A code without a text of its own still shows its number, so it can be looked up.
    default:
        return QStringLiteral("%1 could not be opened (error %2)").arg(device).arg(code);
    }
}
