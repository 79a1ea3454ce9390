#pragma once

#include <QList>
#include <QString>

#include <functional>

// The serial ports this machine has, as the system lists them: on-board UARTs (only those whose
// hardware answers) and USB or Bluetooth adapters. COM numbers are given out over this list
// (see PortNames.h).

struct SerialPortEntry
{
    QString path;         // e.g. /dev/ttyUSB0; on Windows the port's name, COM3
    QString description;  // e.g. the adapter's product name, "FT232R USB UART"; may be empty
    bool adapter = false; // a USB (or Bluetooth) adapter rather than a UART on the board
    QString byIdName;     // its name under /dev/serial/by-id, empty when it has none

    friend bool operator==(const SerialPortEntry &, const SerialPortEntry &) = default;
};

// The serial ports listed right now. Asked afresh at every call, so an adapter plugged back in
// under another device name is found; tests can put a list of their own in its place.
QList<SerialPortEntry> systemSerialPorts();

// What the system lists, asked directly (no test's list): through Qt Serial Port on Linux, the
// device manager's Ports class and the registry's SERIALCOMM key on Windows.
QList<SerialPortEntry> portsListedBySystem();

// A port as the system's enumeration finds it (on Linux, Qt Serial Port reading sysfs), before
// the listing names it.
struct EnumeratedPort
{
    QString path;             // e.g. /dev/ttyUSB0
    QString description;      // the product name, when known
    bool hasVendorId = false; // a USB vendor number: a device on a bus
};

// The listing made from what the enumeration found: each port's /dev/serial/by-id name and
// whether it is an adapter. Devices and their links are looked for under root ("/" on a running
// system).
QList<SerialPortEntry> listedSerialPorts(const QList<EnumeratedPort> &found,
                                         const QString &root = QStringLiteral("/"));

using SerialPortsSource = std::function<QList<SerialPortEntry>()>;
void setSystemSerialPortsSource(SerialPortsSource source);
void resetSystemSerialPortsSource();

// Whether a device name is one that the kernel gives to adapters (ttyUSB*, ttyACM*, rfcomm*)
// rather than to on-board UARTs (ttyS*, ttyAMA* and the like).
bool isAdapterDeviceName(const QString &path);

// The name of the link in byIdFolder that leads to the device, e.g.
// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"; empty when none does. With several, the first
// in name order.
QString serialByIdName(const QString &devicePath,
                       const QString &byIdFolder = QStringLiteral("/dev/serial/by-id"));
