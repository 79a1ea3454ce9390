/*
 * Decides which device a COM number stands for. comDevice holds the rule: the number's variable
 * first, then the port at that position in orderedSerialPorts, then /dev/ttyS(n-1); on Windows the
 * name is simply COMn. comDeviceOf adds the device's identity, presence and stable name to that
 * path. unitPortName and unitPortDevice apply the rule to this machine, and take an index from 0
 * where the others take a number from 1.
 */
#include "PortNames.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace {

// A device path split into its name and trailing number, so that ttyS2 comes before ttyS10.
std::tuple<QString, qlonglong, QString> numberOrderKey(const QString &path)
{
    // The first group takes as little as it can, so that all the closing digits go to the second:
    // /dev/ttyS10 splits into "/dev/ttyS" and 10. A greedy group would leave only the 0.
    static const QRegularExpression trailingNumber(QStringLiteral("^(.*?)([0-9]+)$"));
    const QRegularExpressionMatch match = trailingNumber.match(path);
    if (!match.hasMatch())
        return {path, -1, path};
    // The whole path comes last in the key to settle ties such as ttyS1 and ttyS01, which have the
    // same name and number.
    return {match.captured(1), match.captured(2).toLongLong(), path};
}

bool comesFirst(const SerialPortEntry &a, const SerialPortEntry &b)
{
    // On-board ports come before adapters, so plugging in an adapter does not shift their numbers:
    // with ttyUSB0 and ttyS0 listed, COM1 is ttyS0 and COM2 is ttyUSB0.
    if (a.adapter != b.adapter)
        return !a.adapter;
    if (a.adapter) {
        // Adapters with a by-id name by that name (it holds the product and often its serial
        // number), then the others by their device.
        if (a.byIdName.isEmpty() != b.byIdName.isEmpty())
            return !a.byIdName.isEmpty();
        if (a.byIdName != b.byIdName)
            return a.byIdName < b.byIdName;
    }
    return numberOrderKey(a.path) < numberOrderKey(b.path);
}

} // namespace

QString processEnvironment(const QString &name)
{
    return qEnvironmentVariable(name.toLatin1().constData());
}

QList<SerialPortEntry> orderedSerialPorts(QList<SerialPortEntry> ports)
{
    // An entry without a path would take up a COM number that leads nowhere and move the ones
    // behind it.
    ports.removeIf([](const SerialPortEntry &entry) { return entry.path.isEmpty(); });
    std::stable_sort(ports.begin(), ports.end(), comesFirst);
    return ports;
}

QString portVariableName(qint32 portIndex)
{
    return QStringLiteral("OMBREL_COM%1").arg(portIndex + 1);
}

QString comDevice(qint32 portNumber, const QList<SerialPortEntry> &systemPorts,
                  const EnvironmentLookup &environment)
{
    if (portNumber < 1)
        return QString();
#ifdef Q_OS_WIN
    Q_UNUSED(systemPorts);
    Q_UNUSED(environment);
    return QStringLiteral("COM%1").arg(portNumber);
#else
    const QString configured =
        environment ? environment(portVariableName(portNumber - 1)) : QString();
    if (!configured.isEmpty())
        return configured;
    const QList<SerialPortEntry> ordered = orderedSerialPorts(systemPorts);
    // With two ports listed, COM2 is the second of them and COM3 falls through to /dev/ttyS2. The
    // fallback is given whether or not such a device exists.
    if (portNumber <= ordered.size())
        return ordered.at(portNumber - 1).path;
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

QString unitPortName(qint32 portIndex)
{
    const qint32 portNumber = portIndex + 1;
#ifdef Q_OS_WIN
    return comDevice(portNumber, {}, {});
#else
    // The variable alone decides when it is set: no need to ask the system then.
    if (portNumber < 1 || !processEnvironment(portVariableName(portIndex)).isEmpty())
        return comDevice(portNumber, {}, processEnvironment);
    // The ports are listed anew at each call, so the same index can lead to another device once
    // something is plugged in or removed.
    return comDevice(portNumber, systemSerialPorts(), processEnvironment);
#endif
}

ComDevice comDeviceOf(qint32 portNumber, const QList<SerialPortEntry> &systemPorts,
                      const EnvironmentLookup &environment)
{
    ComDevice device;
    device.path = comDevice(portNumber, systemPorts, environment);
    // Starts out as the path, so stableName can be used also when no by-id name is found.
    device.stableName = device.path;
    if (device.path.isEmpty())
        return device;
#ifdef Q_OS_WIN
    device.present = true; // the system decides at the open
#else
    device.identity = deviceIdentity(device.path);
    QString byIdName;
    // The same test as in comDevice, so it tells whether the path came from the variable or from
    // the list and its fallback.
    const bool configured = environment && !environment(portVariableName(portNumber - 1)).isEmpty();
    if (configured) {
        // The user named a path: what counts is the device it leads to now.
        device.present = QFileInfo::exists(device.path);
        // A by-id name is looked up only for a path that leads to a device now, since a configured
        // path may be missing or an ordinary file.
        if (device.identity.isDevice())
            byIdName = serialByIdName(device.path);
    } else {
        // The match is by path, so the list need not be in order. A fallback such as /dev/ttyS4
        // that is not listed matches nothing and keeps the default for present.
        for (const SerialPortEntry &port : systemPorts) {
            if (port.path != device.path)
                continue;
            device.present = true;
            byIdName = port.byIdName;
            break;
        }
    }
    if (!byIdName.isEmpty()) {
        device.stableName = QStringLiteral("/dev/serial/by-id/") + byIdName;
        device.hasByIdName = true;
    }
#endif
    return device;
}

ComDevice unitPortDevice(qint32 portIndex)
{
    const qint32 portNumber = portIndex + 1;
#ifdef Q_OS_WIN
    return comDeviceOf(portNumber, {}, {});
#else
    // An empty list is enough here: a set variable settles the path before the list is looked at,
    // and a number below 1 gives an empty path.
    if (portNumber < 1 || !processEnvironment(portVariableName(portIndex)).isEmpty())
        return comDeviceOf(portNumber, {}, processEnvironment);
    return comDeviceOf(portNumber, systemSerialPorts(), processEnvironment);
#endif
}
