#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "PortNames.h"
#include "SystemPorts.h"

// What `ombrel --list-ports` prints and the Ports window's tooltip shows: one line per COM number
// that leads to a port the system lists or that a variable names, in number order, e.g.
//   COM1  /dev/ttyUSB0  FT232R USB UART  (adapter)
//   COM3  /dev/pts/4  (set by OMBREL_COM3)
// A variable that takes the place of a listed port says which one. With nothing to list, one
// line says so and gives the fallback.
QStringList portListLines(const QList<SerialPortEntry> &systemPorts,
                          const EnvironmentLookup &environment);

// The same for this machine now.
QStringList portListLines();

// One listed port as the lines above show it: "/dev/ttyUSB0  FT232R USB UART  (adapter)".
QString serialPortText(const SerialPortEntry &port);
