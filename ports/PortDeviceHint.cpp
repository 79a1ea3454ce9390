/*
 * Turns a COM number and the ports the system lists into text for tooltips. portDeviceHint gives
 * several lines: chosenPortLine for the number itself, then the listing from portListLines.
 * portChoiceHint gives one paragraph: it puts the ports in COM number order once, then asks
 * portSentence about the chosen number and about each other number in range. Both reject a number
 * out of range before it is used to build a variable name or a list position.
 */
#include "PortDeviceHint.h"

#include <QStringList>

#include "serial/PortListing.h"
#include "serial/Sio.h"

namespace {

// Sio counts ports from 0 and COM numbers count from 1, so the highest number is one above the
// highest index.
constexpr qint32 HighestPortNumber = SioHighestPortIndex + 1;

QString comName(qint32 portNumber)
{
    return QStringLiteral("COM%1").arg(portNumber);
}

QString chosenPortLine(qint32 portNumber, const QList<SerialPortEntry> &ports,
                       const EnvironmentLookup &environment)
{
    // The Ports window lets 0 and negative numbers through, so they arrive here and get a sentence
    // such as "COM0 is no port". The code below relies on a number of at least 1.
    if (portNumber < 1 || portNumber > HighestPortNumber)
        return QStringLiteral("%1 is no port: COM numbers run from 1 to %2.")
            .arg(comName(portNumber))
            .arg(HighestPortNumber);
#ifdef Q_OS_WIN
    // COM n is the port named COMn: say what the system calls it.
    Q_UNUSED(environment);
    // The ports are matched by name, not by position, so their order does not matter here.
    for (const SerialPortEntry &port : ports) {
        if (port.path.compare(comName(portNumber), Qt::CaseInsensitive) == 0)
            return port.description.isEmpty()
                       ? QStringLiteral("%1 is on this machine.").arg(port.path)
                       : QStringLiteral("%1 is %2.").arg(port.path, port.description);
    }
    return QStringLiteral("%1 is not among this machine's ports.").arg(comName(portNumber));
#else
    // comDevice gives a device even for a number nothing is listed for. With two ports listed and
    // no variable set, COM5 becomes /dev/ttyS4, and as 5 is more than 2 the line adds that the
    // system does not list it. The count is taken from the ordered list because that one leaves
    // out entries without a path.
    const QString device = comDevice(portNumber, ports, environment);
    QString line = QStringLiteral("%1 is %2").arg(comName(portNumber), device);
    // The variable's name is built from the index: portVariableName(4) is OMBREL_COM5.
    const QString variable = portVariableName(portNumber - 1);
    if (environment && !environment(variable).isEmpty())
        line += QStringLiteral(" (set by %1)").arg(variable);
    else if (portNumber > orderedSerialPorts(ports).size())
        line += QStringLiteral(", which the system does not list");
    return line + u'.';
#endif
}

// What a listed port is, in a few words: its product name, or the kind of port.
QString portKind(const SerialPortEntry &port)
{
    if (!port.description.isEmpty())
        return port.description;
    return port.adapter ? QStringLiteral("an adapter") : QStringLiteral("an on-board port");
}

#ifdef Q_OS_WIN
qint32 windowsPortNumber(const SerialPortEntry &port)
{
    // Takes what follows the last backslash, drops the three letters "COM" and reads the rest:
    // both COM12 and \\.\COM12 give 12. A name with no number there gives 0, which matches
    // nothing, since portSentence is asked only for numbers from 1 up.
    return port.path.section(u'\\', -1).mid(3).toInt();
}
#endif

// "COMn is <device>, <what it is>", without a full stop; unless chosen, empty for a number that
// leads to no port the system lists or a variable names. The ports are in COM number order.
QString portSentence(qint32 portNumber, const QList<SerialPortEntry> &ordered,
                     const EnvironmentLookup &environment, bool chosen)
{
#ifdef Q_OS_WIN
    Q_UNUSED(environment);
    for (const SerialPortEntry &port : ordered) {
        if (windowsPortNumber(port) == portNumber)
            return QStringLiteral("%1 is %2").arg(comName(portNumber), portKind(port));
    }
    return chosen ? QStringLiteral("%1 is not among this machine's ports").arg(comName(portNumber))
                  : QString();
#else
    // The order of the tests below follows comDevice: a variable wins over the listed port at that
    // position. If the two differed, the tooltip would name another device than the one that is
    // opened.
    const QString variable = portVariableName(portNumber - 1);
    const QString configured = environment ? environment(variable) : QString();
    // COM n is the entry at n - 1, which holds only because the caller passes the ports already
    // ordered and a number of at least 1.
    const bool listed = portNumber <= ordered.size();
    if (!configured.isEmpty()) {
        QString sentence =
            QStringLiteral("%1 is %2, set by %3").arg(comName(portNumber), configured, variable);
        // With /dev/ttyS0 listed first and OMBREL_COM1 set to /dev/pts/4, this gives "COM1 is
        // /dev/pts/4, set by OMBREL_COM1 in place of /dev/ttyS0". The paths are compared as text,
        // so a link to the listed port also counts as taking its place.
        if (listed && ordered.at(portNumber - 1).path != configured)
            sentence += QStringLiteral(" in place of ") + ordered.at(portNumber - 1).path;
        return sentence;
    }
    if (listed) {
        const SerialPortEntry &port = ordered.at(portNumber - 1);
        return QStringLiteral("%1 is %2, %3").arg(comName(portNumber), port.path, portKind(port));
    }
    // An empty result tells portChoiceHint to skip the number. Only the chosen one gets a sentence
    // about its fallback device, else every number up to the highest would appear in the tooltip.
    return chosen ? QStringLiteral("%1 is %2, which the system does not list")
                        .arg(comName(portNumber), comDevice(portNumber, ordered, environment))
                  : QString();
#endif
}

} // namespace

QString portChoiceHint(qint32 portNumber, const QList<SerialPortEntry> &ports,
                       const EnvironmentLookup &environment)
{
    // portSentence finds ports by their position, so the order has to be settled before the first
    // call.
    const QList<SerialPortEntry> ordered = orderedSerialPorts(ports);
    const QString chosen = portNumber < 1 || portNumber > HighestPortNumber
                               ? QStringLiteral("%1 is no port: COM numbers run from 1 to %2")
                                     .arg(comName(portNumber))
                                     .arg(HighestPortNumber)
                               : portSentence(portNumber, ordered, environment, true);
    QStringList others;
    // The numbers are walked, not the list, because a variable can give a device to a number past
    // its end: with two ports listed and OMBREL_COM7 set, COM7 is named as well.
    for (qint32 number = 1; number <= HighestPortNumber; ++number) {
        if (number == portNumber)
            continue;
        if (const QString other = portSentence(number, ordered, environment, false);
            !other.isEmpty())
            others << other;
    }
    // The sentences come without a full stop, so that the last one can run on into the advice
    // after a colon.
    if (others.isEmpty())
        return chosen + QStringLiteral(". The system lists no other serial port.");
    return chosen + QStringLiteral(". ") + others.join(QStringLiteral(". ")) +
           (others.size() == 1 ? QStringLiteral(": choose it in Options, Com Ports.")
                               : QStringLiteral(": choose one in Options, Com Ports."));
}

QString portDeviceHint(qint32 portNumber, const QList<SerialPortEntry> &ports,
                       const EnvironmentLookup &environment)
{
    QStringList lines{chosenPortLine(portNumber, ports, environment)};
    const QStringList listing = portListLines(ports, environment);
    // The headings make sense only above lines that start with a COM number. When there is nothing
    // to list, portListLines gives a line of plain text instead, which is added as it is.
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
