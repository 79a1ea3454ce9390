/*
 * Gathers the reason, the port's problems and the choice of ports into one tooltip, a line for
 * each part that has text.
 */
#include "PortTroubleTip.h"

#include <QStringList>

#include "doctor/ProblemSummary.h"
#include "PortDeviceHint.h"

QString portTroubleTip(const QString &reason, qint16 portNumber, bool portOpenHere)
{
    QStringList parts{reason, portProblemsTooltip(portNumber, portOpenHere),
                      portChoiceHint(portNumber, systemSerialPorts())};
    // Every empty text equals QString(), so an unknown reason leaves no blank line.
    parts.removeAll(QString());
    return parts.join(u'\n');
}
