#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

#include "Finding.h"
#include "serial/PortNames.h"
#include "serial/SystemPorts.h"
#include "SystemRoots.h"

// What the doctor works from: the system's files (Linux), who asks, the ports the system lists
// and the environment that may name a COM number's device.
struct DoctorSystem
{
    SystemRoots roots;
    ProcessIdentity identity;
    QList<SerialPortEntry> ports;
    EnvironmentLookup environment;
    // This program has the port open itself (a set-up that gave up). Windows lets one program
    // have a port, so it is not opened again to see whether another has it; on Linux the search
    // for holders leaves this process out anyway.
    bool portOpenHere = false;

    static DoctorSystem thisMachine();
};

// Everything that can be found out about COM<portNumber> without opening it to send anything,
// the port itself first. On Linux: the device and its names, the adapter and its driver, who may
// open it, who holds it, ModemManager, brltty, an FTDI latency timer and an on-board port chosen
// while an adapter is another COM number; when the device is not there, adapters plugged in that
// have no port (and a brltty rule that takes them). On Windows: the COM ports and their names, the
// device's driver, whether another program has the port, and a number above 9.
QList<Finding> diagnosePort(qint16 portNumber, const DoctorSystem &system);
// The same on this machine, now.
QList<Finding> diagnosePort(qint16 portNumber);

// A problem when COM<portNumber> is a port of the computer itself while an adapter is listed
// under another number; nothing otherwise.
std::optional<Finding> onBoardPortFinding(qint16 portNumber, const QList<SerialPortEntry> &ports,
                                          const EnvironmentLookup &environment);
