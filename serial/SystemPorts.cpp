/*
 * Answers which serial ports exist, from an installed source if there is one and otherwise from
 * the system, and holds the helpers that judge and name device paths.
 */
#include "SystemPorts.h"

#include <QDir>
#include <QFileInfo>

namespace {

SerialPortsSource &portsSource()
{
    // A static inside the function is built on first use, so a source can be set at any time
    // during start-up.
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
    // Keeps what follows the last slash: "/dev/ttyUSB0" is tested as "ttyUSB0".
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
    // Links are resolved on both sides before comparing; a path that does not exist resolves to an
    // empty text.
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    if (device.isEmpty())
        return QString();
    // QDir::System is needed for links that lead to device nodes to be listed.
    const QFileInfoList links =
        QDir(byIdFolder)
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.fileName();
    }
    return QString();
}
