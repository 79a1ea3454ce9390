/*
 * Turns the enum values of a finding into fixed names and answers two questions about a list of
 * findings. The names are spelled out one by one, so renaming an enumerator does not change what
 * is printed. Both list tests stop at the first match and give false for an empty list.
 */
#include "Finding.h"

#include <algorithm>

QString checkName(Finding::Check check)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a Check is added. A value outside the enum gets an empty name.
    switch (check) {
    case Finding::Check::Port:
        return QStringLiteral("port");
    case Finding::Check::Adapter:
        return QStringLiteral("adapter");
    case Finding::Check::Access:
        return QStringLiteral("access");
    case Finding::Check::InUse:
        return QStringLiteral("in-use");
    case Finding::Check::ModemManager:
        return QStringLiteral("modemmanager");
    case Finding::Check::Brltty:
        return QStringLiteral("brltty");
    case Finding::Check::LatencyTimer:
        return QStringLiteral("latency-timer");
    case Finding::Check::OnBoardPort:
        return QStringLiteral("on-board-port");
    case Finding::Check::Driver:
        return QStringLiteral("driver");
    case Finding::Check::ComNumber:
        return QStringLiteral("com-number");
    case Finding::Check::Probe:
        return QStringLiteral("probe");
    }
    return QString();
}

QString verdictName(Finding::Verdict verdict)
{
    switch (verdict) {
    case Finding::Verdict::Ok:
        return QStringLiteral("ok");
    case Finding::Verdict::Note:
        return QStringLiteral("note");
    case Finding::Verdict::Problem:
        return QStringLiteral("problem");
    }
    return QString();
}

bool hasProblem(const QList<Finding> &findings)
{
    // Notes do not count, only findings marked Problem.
    return std::any_of(findings.cbegin(), findings.cend(), [](const Finding &finding) {
        return finding.verdict == Finding::Verdict::Problem;
    });
}

bool portMissing(const QList<Finding> &findings)
{
    // This relies on a rule for whoever builds the list: a Port finding is a Problem only when the
    // device is not there. Trouble with a port that exists belongs under another check.
    return std::any_of(findings.cbegin(), findings.cend(), [](const Finding &finding) {
        return finding.check == Finding::Check::Port &&
               finding.verdict == Finding::Verdict::Problem;
    });
}
