/*
 * Gathers findings about a port, adds what a short probe of the line brought back when asked to,
 * and prints them as text or JSON. The probe runs only when the port exists, and its finding is
 * merged in before anything is printed, so output and exit status rest on the same list. The
 * status is settled last: output that could not be written outranks a missing port, and that
 * outranks other problems.
 */
#include "Doctor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "doctor/Diagnosis.h"
#include "doctor/LineProbe.h"
#include "ExitStatus.h"
#include "Interrupts.h"
#include "serial/PortNames.h"
#include "unit/UnitPort.h"

namespace {

constexpr int ProblemFound = 1;

// The first polls of a set-up on the port, opened as every command opens it.
Finding probeUnit(const CliArguments &line, ConsoleParts parts, Progress &progress)
{
    parts.port.choose(line.port);
    const UnitPort::Outcome outcome = parts.port.open();
    // A port that does not open becomes a finding like the others, so the report is still printed.
    if (!outcome.opened)
        return {Finding::Check::Probe, Finding::Verdict::Problem,
                QStringLiteral("The probe could not open COM%1: %2.")
                    .arg(line.port)
                    .arg(outcome.reason),
                QStringLiteral("The other findings about the port say why.")};
    progress.show(
        QStringLiteral("COM%1: %2 polls, as a set-up begins").arg(line.port).arg(ProbePolls));
    // Ctrl-C closes the port, which ends the probe.
    const QMetaObject::Connection stop = QObject::connect(
        &parts.interrupts, &Interrupts::interrupted, &parts.port, [&] { parts.port.close(); });
    const ProbeReplies replies = probeLine(parts.port.PortIndex());
    // The lambda refers to this function's own parameters, so it must be disconnected before they
    // go out of scope.
    QObject::disconnect(stop);
    parts.port.close();
    progress.finish();
    return probeFinding(replies);
}

QString asText(const QList<Finding> &findings)
{
    QString text;
    int problems = 0;
    for (const Finding &finding : findings) {
        const QString verdict = verdictName(finding.verdict) + u':';
        // Verdict and colon fill nine columns, and the advice below is indented by nine, so both
        // texts line up.
        text += verdict.leftJustified(9) + finding.seen + u'\n';
        if (!finding.advice.isEmpty())
            text += QString(9, u' ') + finding.advice + u'\n';
        problems += finding.verdict == Finding::Verdict::Problem;
    }
    if (problems == 0)
        text += QStringLiteral("No problem found.\n");
    else
        text += QStringLiteral("%1 problem%2 found.\n").arg(problems).arg(problems == 1 ? "" : "s");
    return text;
}

QString asJson(qint16 portNumber, const QList<Finding> &findings)
{
    QJsonArray list;
    int problems = 0;
    for (const Finding &finding : findings) {
        list.append(QJsonObject{{"check", checkName(finding.check)},
                                {"verdict", verdictName(finding.verdict)},
                                {"seen", finding.seen},
                                {"advice", finding.advice}});
        problems += finding.verdict == Finding::Verdict::Problem;
    }
    // COM numbers count from 1 and port indexes from 0: COM3 is looked up as index 2.
    const QJsonObject report{{"port", portNumber},
                             {"device", unitPortName(portNumber - 1)},
                             {"problems", problems},
                             {"findings", list}};
    return QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented));
}

} // namespace

int runDoctor(const CliArguments &line, ConsoleParts parts, Progress &progress)
{
    QList<Finding> findings = diagnosePort(line.port);
    if (line.probe && !portMissing(findings)) {
        const Finding probe = probeUnit(line, parts, progress);
        // Checked before the merge: a probe cut short by closing the port says nothing reliable
        // about the unit, so no report is printed.
        if (Interrupts::raised()) {
            printError(progress, QStringLiteral("interrupted while probing COM%1").arg(line.port));
            return ExitStatus::Interrupted;
        }
        findings = withProbe(findings, probe);
    }

    const QByteArray text =
        (line.json ? asJson(line.port, findings) : asText(findings)).toLocal8Bit();
    progress.finish();
    // Cleared so that an old error is not reported as the reason; EIO stands in when the failed
    // write sets none.
    errno = 0;
    // fwrite may only fill the buffer, so a full disk can show first at the flush.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
        std::fflush(stdout) != 0) {
        const int error = errno ? errno : EIO;
        std::clearerr(stdout);
        printError(progress, QStringLiteral("cannot write the output: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(error))));
        return ExitStatus::OutputFailed;
    }
    if (portMissing(findings))
        return ExitStatus::PortUnavailable;
    return hasProblem(findings) ? ProblemFound : ExitStatus::Done;
}
