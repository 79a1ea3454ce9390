/*
 * Asks QSerialPortInfo for the present ports and hands their path, description and vendor flag to
 * listedSerialPorts.
 */
#include "SystemPorts.h"

#include <QSerialPortInfo>

QList<SerialPortEntry> portsListedBySystem()
{
    QList<EnumeratedPort> found;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        found.append({info.systemLocation(), info.description(), info.hasVendorIdentifier()});
    return listedSerialPorts(found);
}
