/*
 * Turns enumerated ports into entries that also carry a by-id link name and an adapter flag.
 * systemSerialPorts takes its list from an installed source, or else from portsListedBySystem,
 * which passes through listedSerialPorts.
 */
#include "SystemPorts.h"

#include <QDir>
#include <QFileInfo>

namespace {

SerialPortsSource &portsSource()
{
    static SerialPortsSource source;
    return source;
}

} // namespace

QList<SerialPortEntry> systemSerialPorts()
{
    return portsSource() ? portsSource()() : portsListedBySystem();
}

void setSystemSerialPortsSource(SerialPortsSource source)
{
    portsSource() = std::move(source);
}

void resetSystemSerialPortsSource()
{
    portsSource() = nullptr;
}

bool isAdapterDeviceName(const QString &path)
{
    // The part after the last slash: /dev/ttyUSB0 gives ttyUSB0, which matches, while ttyS0 does
    // not.
    const QString name = path.section(u'/', -1);
    for (const QLatin1StringView prefix :
         {QLatin1StringView("ttyUSB"), QLatin1StringView("ttyACM"), QLatin1StringView("rfcomm")}) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

QString serialByIdName(const QString &devicePath, const QString &byIdFolder)
{
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    // A dangling link also has an empty canonical path, so without this return a missing device
    // would match one.
    if (device.isEmpty())
        return QString();
    // QDir::System is needed because the links lead to device files, which are otherwise left out.
    // Sorting by name makes the choice repeatable when several links lead to one device.
    const QFileInfoList links =
        QDir(byIdFolder)
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.fileName();
    }
    return QString();
}

QList<SerialPortEntry> listedSerialPorts(const QList<EnumeratedPort> &found, const QString &root)
{
    const auto underRoot = [&root](const QString &path) {
        // With root /tmp/r, /dev/ttyUSB0 is looked up as /tmp/r/dev/ttyUSB0, while the entry keeps
        // the path without the root.
        return root == u"/" ? path : QDir::cleanPath(root + u'/' + path);
    };
    const QString byIdFolder = underRoot(QStringLiteral("/dev/serial/by-id"));
    QList<SerialPortEntry> ports;
    for (const EnumeratedPort &port : found) {
        SerialPortEntry entry;
        entry.path = port.path;
        entry.description = port.description;
        entry.byIdName = serialByIdName(underRoot(port.path), byIdFolder);
        // A USB vendor number or a by-id link means a device on a bus, whatever its driver
        // calls it.
        entry.adapter =
            isAdapterDeviceName(entry.path) || port.hasVendorId || !entry.byIdName.isEmpty();
        ports.append(entry);
    }
    return ports;
}
