#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

#include "DeviceIdentity.h"
#include "SystemPorts.h"

// Which device a COM number means.
//
// On Windows COM n is the port COMn. Elsewhere COM n is, in this order:
//  1. the device in the environment variable OMBREL_COMn, when it is set and not empty
//     (for tests, scripts and unusual set-ups);
//  2. the n-th serial port the system lists: the on-board ports first, in their own number
//     order (ttyS0, ttyS1, ..., ttyS10), then the adapters in an order that does not depend on
//     when they were plugged in (their /dev/serial/by-id name where they have one), so one
//     adapter on a laptop is COM1 and a desktop's real COM1 keeps that number;
//  3. /dev/ttyS<n-1>.

// Reads one environment variable; an empty result counts as not set.
using EnvironmentLookup = std::function<QString(const QString &name)>;
QString processEnvironment(const QString &name);

// The ports in the order that gives out COM numbers (COM1 first).
QList<SerialPortEntry> orderedSerialPorts(QList<SerialPortEntry> ports);

// The device behind COM<portNumber> for the given system list and environment. Empty for
// numbers below 1.
QString comDevice(qint32 portNumber, const QList<SerialPortEntry> &systemPorts,
                  const EnvironmentLookup &environment);

// The device behind a port index (index n is COM n+1), by the rule above on the process's
// environment and the ports the system lists at this moment.
QString unitPortName(qint32 portIndex);

// The environment variable that names COM<n+1>'s device, e.g. "OMBREL_COM1".
QString portVariableName(qint32 portIndex);

// The device behind a COM number as it is when asked: the path that is opened, the device that
// path leads to, and a name that stays with an adapter while it comes and goes (its
// /dev/serial/by-id link, kept when it is plugged back in under another device name). The port
// owner remembers it at the open to tell the device that went away from another that took its
// number, or its path, meanwhile: also when OMBREL_COMn names the path, which may by then be a
// link to another pseudo-terminal or lead to another adapter.
struct ComDevice
{
    QString path;             // what is opened, e.g. /dev/ttyUSB1
    QString stableName;       // e.g. /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
    bool hasByIdName = false; // stableName is a by-id link; otherwise it is the path
    DeviceIdentity identity;  // what the path leads to; no device when it leads to none
    bool present = false;     // the system lists it, or the variable names something that exists

    // An adapter by its by-id name; any other device by what its path leads to (the path alone
    // where that cannot be told, as for a COM port on Windows).
    bool isSameDevice(const ComDevice &other) const
    {
        if (hasByIdName || other.hasByIdName)
            return hasByIdName && other.hasByIdName && stableName == other.stableName;
        if (identity.isDevice() || other.identity.isDevice())
            return identity == other.identity;
        return !stableName.isEmpty() && stableName == other.stableName;
    }
};

// The device behind COM<portNumber> by the rule above, with its stable name.
ComDevice comDeviceOf(qint32 portNumber, const QList<SerialPortEntry> &systemPorts,
                      const EnvironmentLookup &environment);
// The same on the process's environment and the ports the system lists at this moment.
ComDevice unitPortDevice(qint32 portIndex);
