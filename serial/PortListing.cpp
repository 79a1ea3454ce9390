/*
 * Turns the system's serial ports into text lines, one per COM number that leads somewhere. The
 * ports are first put in the order that gives out the numbers; on Windows they are then sorted by
 * the number in their own name, elsewhere the place in the list is the number and an environment
 * variable can override it. The overload without arguments feeds in this machine's ports and the
 * process's environment.
 */
#include "PortListing.h"

#include "Sio.h"

#include <algorithm>

namespace {

[[maybe_unused]] QString comName(qint32 portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

// What follows the device in a line: "  FT232R USB UART  (adapter)".
QString portDetails(const SerialPortEntry &port)
{
    QString text;
    if (!port.description.isEmpty())
        text += QStringLiteral("  ") + port.description;
    return text + (port.adapter ? QStringLiteral("  (adapter)") : QStringLiteral("  (on-board)"));
}

} // namespace

QString serialPortText(const SerialPortEntry &port)
{
    return port.path + portDetails(port);
}

QStringList portListLines(const QList<SerialPortEntry> &systemPorts,
                          const EnvironmentLookup &environment)
{
    QStringList lines;
#ifdef Q_OS_WIN
    // COM n is the port COMn itself, so the ports go in their number order.
    Q_UNUSED(environment);
    QList<SerialPortEntry> byNumber = orderedSerialPorts(systemPorts);
    // The number is what follows COM in the last part of the path: \\.\COM10 gives COM10, then 10.
    // Compared as text, COM10 would come before COM2.
    const auto number = [](const SerialPortEntry &port) {
        return port.path.section(u'\\', -1).mid(3).toInt();
    };
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [&](const auto &a, const auto &b) { return number(a) < number(b); });
    for (const SerialPortEntry &port : byNumber)
        lines << port.path.section(u'\\', -1) + portDetails(port);
    if (lines.isEmpty())
        lines << QStringLiteral("No serial port: the system lists none.");
#else
    const QList<SerialPortEntry> ordered = orderedSerialPorts(systemPorts);
    // SioHighestPortIndex counts from 0 and COM numbers from 1, hence the + 1.
    for (qint32 number = 1; number <= SioHighestPortIndex + 1; ++number) {
        const QString variable = portVariableName(number - 1);
        const QString configured = environment ? environment(variable) : QString();
        const SerialPortEntry *listed =
            number <= ordered.size() ? &ordered.at(number - 1) : nullptr;
        // The variable takes only its own number: with OMBREL_COM1 set, the second listed port is
        // still COM2.
        if (!configured.isEmpty()) {
            QString line = comName(number) + QStringLiteral("  ") + configured +
                           QStringLiteral("  (set by ") + variable;
            if (listed && listed->path != configured)
                line += QStringLiteral(", in place of ") + listed->path;
            lines << line + u')';
        } else if (listed) {
            lines << comName(number) + QStringLiteral("  ") + serialPortText(*listed);
        }
    }
    if (lines.isEmpty())
        lines << QStringLiteral("No serial port: the system lists none and no OMBREL_COMn "
                                "variable is set. COM n stands for /dev/ttyS(n-1).");
#endif
    return lines;
}

QStringList portListLines()
{
    return portListLines(systemSerialPorts(), processEnvironment);
}
