/*
 * Warns when the chosen COM number leads to an on-board port although an adapter is listed too.
 * COM numbers are positions in the ordered list, counted from 1, so COM1 is ordered[0]. A name set
 * in the environment takes precedence and ends the check.
 */
#include "Diagnosis.h"

std::optional<Finding> onBoardPortFinding(qint16 portNumber, const QList<SerialPortEntry> &ports,
                                          const EnvironmentLookup &environment)
{
    // A device named for the number by hand is what the user chose.
    if (!environment(portVariableName(portNumber - 1)).isEmpty())
        return std::nullopt;
    const QList<SerialPortEntry> ordered = orderedSerialPorts(ports);
    // The range tests come first, as they guard the index. A number beyond the list or one that is
    // already an adapter gives no finding.
    if (portNumber < 1 || portNumber > ordered.size() || ordered[portNumber - 1].adapter)
        return std::nullopt;
    // Stops at the first adapter in the order. With an on-board port first and an adapter second,
    // asking for COM1 gives advice to choose COM2. A list without adapters gives nothing.
    for (qsizetype index = 0; index < ordered.size(); ++index) {
        const SerialPortEntry &adapter = ordered[index];
        if (!adapter.adapter)
            continue;
        // Windows names its ports COMn already.
        QString named = adapter.path;
        if (!adapter.description.isEmpty())
            named = adapter.path.startsWith(u'/')
                        ? QStringLiteral("\"%1\" (%2)").arg(adapter.description, adapter.path)
                        : QStringLiteral("\"%1\"").arg(adapter.description);
        const qsizetype number = index + 1;
        return Finding{
            Finding::Check::OnBoardPort, Finding::Verdict::Problem,
            QStringLiteral("COM%1 is a serial port of the computer itself, %2, while the USB "
                           "adapter %3 is COM%4.")
                .arg(portNumber)
                .arg(ordered[portNumber - 1].path, named)
                .arg(number),
            QStringLiteral("If the unit's cable is on the adapter, choose COM%1 (ombrel-cli --port "
                           "%1, or Options, Com Ports in the window).")
                .arg(number)};
    }
    return std::nullopt;
}
