#include "SystemPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

SerialPortsSource &portsSource()
{
    static SerialPortsSource source;
    return source;
}

QList<SerialPortEntry> listedBySystem()
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry entry;
        entry.path = info.systemLocation();
        entry.description = info.description();
#ifndef Q_OS_WIN
        entry.byIdName = serialByIdName(entry.path);
#endif
        // A USB vendor number or a by-id link means a device on a bus, whatever its driver
        // calls it.
        entry.adapter = isAdapterDeviceName(entry.path) || info.hasVendorIdentifier() ||
                        !entry.byIdName.isEmpty();
        ports.append(entry);
    }
    return ports;
}

} // namespace

QList<SerialPortEntry> systemSerialPorts()
{
    return portsSource() ? portsSource()() : listedBySystem();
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
    if (device.isEmpty())
        return QString();
    const QFileInfoList links =
        QDir(byIdFolder)
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.fileName();
    }
    return QString();
}
