#include "SystemPorts.h"

#include <QSerialPortInfo>

QList<SerialPortEntry> portsListedBySystem()
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry entry;
        entry.path = info.systemLocation();
        entry.description = info.description();
        entry.byIdName = serialByIdName(entry.path);
        // A USB vendor number or a by-id link means a device on a bus, whatever its driver
        // calls it.
        entry.adapter = isAdapterDeviceName(entry.path) || info.hasVendorIdentifier() ||
                        !entry.byIdName.isEmpty();
        ports.append(entry);
    }
    return ports;
}
