/*
 * Shortens a list of findings to a text that fits a tooltip. Problems keep the order of the list,
 * so the order in which diagnosePort() adds them decides which one is shown with its advice.
 */
#include "ProblemSummary.h"

#include "Diagnosis.h"
#include "serial/Sio.h"

QString problemsTooltip(const QList<Finding> &findings)
{
    QList<Finding> problems;
    for (const Finding &finding : findings) {
        if (finding.verdict == Finding::Verdict::Problem)
            problems << finding;
    }
    if (problems.isEmpty())
        return QString();
    QString text = problems.constFirst().seen;
    if (!problems.constFirst().advice.isEmpty())
        text += u' ' + problems.constFirst().advice;
    // The second problem is told without its advice and the others are only counted: four problems
    // give "And 2 more".
    if (problems.size() == 2)
        text += QStringLiteral("\nAlso: ") + problems[1].seen;
    else if (problems.size() > 2)
        text += QStringLiteral("\nAlso: %1 And %2 more; ombrel-cli doctor tells them all.")
                    .arg(problems[1].seen)
                    .arg(problems.size() - 2);
    return text;
}

QString portProblemsTooltip(qint32 portNumber, bool portOpenHere)
{
    // Ports are indexed from 0 and COM numbers from 1, hence the + 1. The check has to stay before
    // the cast to qint16, which would turn 65537 into 1.
    if (portNumber < 1 || portNumber > SioHighestPortIndex + 1)
        return QString();
    DoctorSystem system = DoctorSystem::thisMachine();
    system.portOpenHere = portOpenHere;
    return problemsTooltip(diagnosePort(static_cast<qint16>(portNumber), system));
}
