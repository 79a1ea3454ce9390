#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "serial/PortNames.h"
#include "serial/SystemPorts.h"

// What the Ports window tells the user about the devices behind COM numbers on this machine.

// A few lines for the number field's tooltip: which device the given COM number means, then the
// COM numbers in use on this machine as `ombrel --list-ports` prints them.
QString portDeviceHint(qint32 portNumber, const QList<SerialPortEntry> &ports,
                       const EnvironmentLookup &environment = processEnvironment);

// One paragraph for a status line's tooltip when a set-up gave up or a port would not open: which
// device the COM number means and what else the system lists, e.g. "COM1 is /dev/ttyS0, an
// on-board port. COM2 is /dev/ttyUSB0, FT232R USB UART: choose it in Options, Com Ports."
QString portChoiceHint(qint32 portNumber, const QList<SerialPortEntry> &ports,
                       const EnvironmentLookup &environment = processEnvironment);
