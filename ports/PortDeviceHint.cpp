#include "PortDeviceHint.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStringList>

#include <map>

#include "serial/PortNames.h"
#include "serial/Sio.h"

namespace {

constexpr qint32 HighestPortNumber = SioHighestPortIndex + 1;

QString comName(qint32 portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

QString currentPortLine(qint32 portNumber)
{
    if (portNumber < 1 || portNumber > HighestPortNumber)
        return QStringLiteral("%1 is no port: COM numbers run from 1 to %2.")
            .arg(comName(portNumber))
            .arg(HighestPortNumber);
    const qint32 index = portNumber - 1;
    QString line = QStringLiteral("%1 is %2").arg(comName(portNumber), unitPortName(index));
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsSet(portVariableName(index).toLatin1().constData()))
        line += QStringLiteral(" (set by %1)").arg(portVariableName(index));
#endif
    return line + u'.';
}

#ifndef Q_OS_WIN
// The COM numbers that environment variables point at other devices, in number order.
QStringList mappedPortLines()
{
    static const QRegularExpression variable(QStringLiteral("^OMBREL_COM([0-9]+)$"));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::map<qint32, QString> mapped;
    for (const QString &name : environment.keys()) {
        const QRegularExpressionMatch match = variable.match(name);
        const qint32 number = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (number >= 1 && number <= HighestPortNumber && !environment.value(name).isEmpty())
            mapped[number] = comName(number) + QStringLiteral(" = ") + environment.value(name);
    }
    QStringList lines;
    for (const auto &entry : mapped)
        lines << QStringLiteral("  ") + entry.second;
    return lines;
}
#endif

} // namespace

QList<SystemSerialDevice> systemSerialDevices()
{
    QList<SystemSerialDevice> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        devices.append({info.systemLocation(), info.description()});
    return devices;
}

QString portDeviceHint(qint32 portNumber, const QList<SystemSerialDevice> &devices)
{
    QStringList lines{currentPortLine(portNumber)};
#ifndef Q_OS_WIN
    lines << QStringLiteral("COM n is the device named by the environment variable OMBREL_COMn "
                            "when it is set, otherwise /dev/ttyS(n-1).");
    const QStringList mapped = mappedPortLines();
    if (!mapped.isEmpty())
        lines << QStringLiteral("Set on this machine:") << mapped;
#endif
    if (devices.isEmpty()) {
        lines << QStringLiteral("The system lists no serial devices.");
    } else {
        lines << QStringLiteral("Serial devices the system lists:");
        for (const SystemSerialDevice &device : devices) {
            QString line = QStringLiteral("  ") + device.path;
            if (!device.description.isEmpty())
                line += QStringLiteral(" (") + device.description + u')';
            lines << line;
        }
    }
    return lines.join(u'\n');
}
