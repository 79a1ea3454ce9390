#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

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

// The device behind a COM number, and a name that stays with it while it comes and goes: an
// adapter's /dev/serial/by-id link where it has one (an adapter plugged back in keeps that name
// when its device name changes), else the device itself. The port owner remembers it to tell the
// device that went away from another that took its number meanwhile.
struct ComDevice
{
    QString path;         // what is opened, e.g. /dev/ttyUSB1
    QString stableName;   // e.g. /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
    bool present = false; // the system lists it, or the variable names something that exists

    bool isSameDevice(const ComDevice &other) const
    {
        return !stableName.isEmpty() && stableName == other.stableName;
    }
};

// The device behind COM<portNumber> by the rule above, with its stable name.
ComDevice comDeviceOf(qint32 portNumber, const QList<SerialPortEntry> &systemPorts,
                      const EnvironmentLookup &environment);
// The same on the process's environment and the ports the system lists at this moment.
ComDevice unitPortDevice(qint32 portIndex);
