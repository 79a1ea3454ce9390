/*
 * Builds the tooltip as lines joined by newlines: one sentence on the chosen number, then the
 * listing of the machine's ports. Windows looks the COM name up among the ports passed in;
 * elsewhere the number is turned into a device, which is named even when the system does not list
 * it.
 */
#include "PortDeviceHint.h"

#include <QStringList>

#include "serial/PortListing.h"
#include "serial/Sio.h"

namespace {

// Indexes count from 0 and COM numbers from 1, hence the added one.
constexpr qint32 HighestPortNumber = SioHighestPortIndex + 1;

QString comName(qint32 portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

QString chosenPortLine(qint32 portNumber, const QList<SerialPortEntry> &ports,
                       const EnvironmentLookup &environment)
{
    // Returning here keeps the index portNumber - 1 used further down from going negative: 0
    // yields "COM0 is no port".
    if (portNumber < 1 || portNumber > HighestPortNumber)
        return QStringLiteral("%1 is no port: COM numbers run from 1 to %2.")
            .arg(comName(portNumber))
            .arg(HighestPortNumber);
#ifdef Q_OS_WIN
    // COM n is the port named COMn: say what the system calls it.
    Q_UNUSED(environment);
    for (const SerialPortEntry &port : ports) {
        if (port.path.compare(comName(portNumber), Qt::CaseInsensitive) == 0)
            return port.description.isEmpty()
                       ? QStringLiteral("%1 is on this machine.").arg(port.path)
                       : QStringLiteral("%1 is %2.").arg(port.path, port.description);
    }
    return QStringLiteral("%1 is not among this machine's ports.").arg(comName(portNumber));
#else
    const QString device = comDevice(portNumber, ports, environment);
    QString line = QStringLiteral("%1 is %2").arg(comName(portNumber), device);
    const QString variable = portVariableName(portNumber - 1);
    // An empty lookup function must not be called, so it is tested first. A set variable also
    // suppresses the "does not list" remark; without one, COM3 gets that remark when two ports are
    // listed.
    if (environment && !environment(variable).isEmpty())
        line += QStringLiteral(" (set by %1)").arg(variable);
    else if (portNumber > orderedSerialPorts(ports).size())
        line += QStringLiteral(", which the system does not list");
    return line + u'.';
#endif
}

} // namespace

QString portDeviceHint(qint32 portNumber, const QList<SerialPortEntry> &ports,
                       const EnvironmentLookup &environment)
{
    QStringList lines{chosenPortLine(portNumber, ports, environment)};
    const QStringList listing = portListLines(ports, environment);
    // The heading is added only when the first line starts with "COM"; other text stands alone,
    // and an empty listing adds nothing.
    if (!listing.isEmpty() && listing.constFirst().startsWith(QStringLiteral("COM"))) {
#ifdef Q_OS_WIN
        lines << QStringLiteral("COM ports on this machine:") << listing;
#else
        lines << QStringLiteral("COM numbers on this machine (on-board ports first, then "
                                "adapters):")
              << listing
              << QStringLiteral("Any other COM n is /dev/ttyS(n-1); the variable OMBREL_COMn "
                                "names another device.");
#endif
    } else {
        lines << listing;
    }
    return lines.join(u'\n');
}
