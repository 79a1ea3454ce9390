#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the kernel tells through sysfs about a tty: its device and the driver bound to it, and for
// a USB adapter the USB device's ids and names.
struct TtyFacts
{
    bool listed = false;    // sysfs has the tty under class/tty
    bool hasDevice = false; // hardware (or a USB device) is behind it, not only a kernel tty
    // An on-board port's UART as the kernel found it: 0 when there is none behind the name.
    std::optional<int> uartType;
    QString driver;    // e.g. ftdi_sio, ch341, pl2303, cp210x, cdc_acm, serial; empty: none bound
    bool usb = false;  // a USB device is behind it
    QString vendorId;  // "0403", as sysfs writes it
    QString productId; // "6001"
    QString product;   // "FT232R USB UART"; may be empty
    QString manufacturer;
    int major = -1; // the device number, from class/tty/NAME/dev
    int minor = -1;
    std::optional<int> latencyTimerMs; // an FTDI adapter's, from bus/usb-serial/devices/NAME
    QString latencyTimerPath;
};

// The facts of the tty named ttyName ("ttyUSB0") under the sysfs root.
TtyFacts readTtyFacts(const QString &sysfs, const QString &ttyName);

// USB serial adapters of the usual chips (FTDI, CH340, PL2303, CP210x) that are plugged in but
// have no tty: their driver did not take them, or something took them from it.
QList<TtyFacts> adaptersWithoutPort(const QString &sysfs);
