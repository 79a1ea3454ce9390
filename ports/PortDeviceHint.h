#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// What the Ports window tells the user about the devices behind COM numbers on this machine.

struct SystemSerialDevice
{
    QString path;        // e.g. /dev/ttyUSB0
    QString description; // e.g. the adapter's product name; may be empty
};

// The serial devices the system lists now.
QList<SystemSerialDevice> systemSerialDevices();

// A few lines for the number field's tooltip: which device the given COM number means, how
// COM numbers map to devices (and which ones are mapped by the environment), and the serial
// devices in the list.
QString portDeviceHint(qint32 portNumber, const QList<SystemSerialDevice> &devices);
