#include "Commands.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#include "ExitStatus.h"
#include "History.h"
#include "serial/PortListing.h"
#include "SettingsText.h"
#include "Terminal.h"
#include "UnitSession.h"

using namespace UnitProtocol;
using Ended = UnitSession::Ended;

namespace {

// A consecutive run of speed ticks without a byte after which the user is told why that may be.
constexpr int QuietTicksBeforeNote = 3;

void printOut(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

QString comName(const UnitSession &session)
{
    return QStringLiteral("COM%1 (%2)").arg(session.portNumber()).arg(session.device());
}

// Opens the port and connects to the unit; Done, or the exit status with the reason printed.
int openAndConnect(UnitSession &session, const CommandLine &line, Progress &progress)
{
    if (const QString problem = session.open(line.port); !problem.isEmpty()) {
        printError(progress, problem);
        return ExitStatus::PortUnavailable;
    }
    switch (session.connectUnit()) {
    case Ended::Done:
        session.pause();
        return ExitStatus::Done;
    case Ended::Interrupted:
        printError(progress, QStringLiteral("interrupted: ") + session.text());
        return ExitStatus::Interrupted;
    default:
        printError(progress, QStringLiteral("%1 (COM%2, %3: %4 polls)")
                                 .arg(session.text())
                                 .arg(session.portNumber())
                                 .arg(session.device())
                                 .arg(session.console().variables().ConnectAttempts));
        return ExitStatus::NoAnswer;
    }
}

void appendHistory(const QJsonObject &entry, Progress &progress)
{
    QString problem;
    if (!History::append(entry, &problem))
        printError(progress, QStringLiteral("the history was not kept: ") + problem);
}

int runRead(const CommandLine &line, Progress &progress)
{
    UnitSession session(progress);
    if (const int status = openAndConnect(session, line, progress); status != ExitStatus::Done)
        return status;
    SettingsText::ReadSettings settings;
    switch (session.download(&settings)) {
    case Ended::Done: {
        progress.finish();
        UnitParameters complete{};
        for (int position = 0; position < ParameterCount; ++position)
            complete[position] = *settings[position];
        printOut(line.json ? SettingsText::toJson(complete) : SettingsText::toLines(settings));
        return ExitStatus::Done;
    }
    case Ended::Incomplete:
        printError(progress, QStringLiteral("%1: %2 did not arrive")
                                 .arg(session.text(),
                                      SettingsText::missing(settings).join(QStringLiteral(", "))));
        return ExitStatus::NoAnswer;
    case Ended::Interrupted:
        printError(progress, QStringLiteral("interrupted: ") + session.text());
        return ExitStatus::Interrupted;
    default:
        printError(progress, session.text());
        return ExitStatus::NoAnswer;
    }
}

int runWrite(const CommandLine &line, Progress &progress)
{
    const SettingsText::Parsed parsed = line.from.isEmpty() ? SettingsText::parseList(line.values)
                                                            : SettingsText::readFile(line.from);
    if (!parsed.settings) {
        printError(progress, parsed.problem + QStringLiteral("; nothing was sent"));
        return ExitStatus::BadInput;
    }
    const UnitParameters written = *parsed.settings;

    UnitSession session(progress);
    if (const int status = openAndConnect(session, line, progress); status != ExitStatus::Done)
        return status;

    // What the unit held before, for the history; a read that falls short does not stop the
    // write, whose own read-back decides.
    SettingsText::ReadSettings before;
    switch (session.download(&before)) {
    case Ended::Done:
        break;
    case Ended::Incomplete:
        printError(progress,
                   QStringLiteral("before writing: %1; writing all the same").arg(session.text()));
        break;
    case Ended::Interrupted:
        printError(progress, QStringLiteral("interrupted before writing: ") + session.text());
        return ExitStatus::Interrupted;
    default:
        printError(progress,
                   QStringLiteral("before writing: %1; nothing was written").arg(session.text()));
        return ExitStatus::NoAnswer;
    }
    session.pause();

    QJsonObject entry =
        History::entry(QStringLiteral("write"), session.portNumber(), session.device());
    entry.insert(QStringLiteral("before"), SettingsText::toJsonValue(before));
    entry.insert(QStringLiteral("written"),
                 SettingsText::toJsonValue(SettingsText::asRead(written)));
    const auto finish = [&](int status, const QString &outcome) {
        entry.insert(QStringLiteral("outcome"), outcome);
        entry.insert(QStringLiteral("exit"), status);
        appendHistory(entry, progress);
        return status;
    };

    switch (session.upload(written)) {
    case Ended::Done:
        break;
    case Ended::Interrupted:
        printError(progress, QStringLiteral("interrupted: ") + session.text());
        return finish(ExitStatus::Interrupted, QStringLiteral("interrupted: ") + session.text());
    default:
        printError(progress, session.text());
        return finish(ExitStatus::NoAnswer, session.text());
    }
    session.pause();

    SettingsText::ReadSettings after;
    const Ended readBack = session.download(&after);
    if (readBack == Ended::Done || readBack == Ended::Incomplete)
        entry.insert(QStringLiteral("after"), SettingsText::toJsonValue(after));
    if (readBack == Ended::Interrupted) {
        const QString outcome =
            QStringLiteral("written, interrupted while reading back: ") + session.text();
        printError(progress, outcome);
        return finish(ExitStatus::Interrupted, outcome);
    }
    if (readBack == Ended::Failed) {
        const QString outcome = QStringLiteral("written, not read back: ") + session.text();
        printError(progress, outcome);
        return finish(ExitStatus::NoAnswer, outcome);
    }

    const QStringList differences = SettingsText::differences(written, after);
    if (!differences.isEmpty()) {
        printError(progress, QStringLiteral("verification failed: the unit on %1 does not hold "
                                            "what was written:\n  %2")
                                 .arg(comName(session), differences.join(QStringLiteral("\n  "))));
        return finish(ExitStatus::NotVerified, QStringLiteral("verification failed: ") +
                                                   differences.join(QStringLiteral("; ")));
    }
    progress.finish();
    printOut(QStringLiteral("verified: the unit on %1 holds %2 (it held %3)\n")
                 .arg(comName(session), SettingsText::toList(after), SettingsText::toList(before)));
    return finish(ExitStatus::Done, QStringLiteral("verified"));
}

int runReset(const CommandLine &line, Progress &progress)
{
    if (!line.yes && !inputIsTerminal()) {
        printError(progress, QStringLiteral("reset asks for confirmation at the terminal, and "
                                            "standard input is not one: give --yes to reset "
                                            "without asking; nothing was sent"));
        return ExitStatus::BadInput;
    }
    UnitSession session(progress);
    if (const int status = openAndConnect(session, line, progress); status != ExitStatus::Done)
        return status;

    const Ended ended = session.reset([&](const QString &message) {
        if (line.yes) {
            progress.show(message);
            return true;
        }
        return confirmAtTerminal(message, progress);
    });
    QJsonObject entry =
        History::entry(QStringLiteral("reset"), session.portNumber(), session.device());
    int status = ExitStatus::NoAnswer;
    QString outcome = session.text();
    switch (ended) {
    case Ended::Done:
        status = ExitStatus::Done;
        outcome = QStringLiteral("'T' and '9' sent");
        progress.finish();
        printOut(QStringLiteral("reset: the unit on %1 got 'T' and '9'\n").arg(comName(session)));
        break;
    case Ended::Declined:
        outcome = QStringLiteral("not confirmed: the unit got 'T' but not '9'");
        printError(progress, outcome);
        break;
    case Ended::Interrupted:
        status = ExitStatus::Interrupted;
        outcome = QStringLiteral("interrupted: the unit got 'T' but not '9'");
        printError(progress, outcome);
        break;
    default:
        printError(progress, outcome);
        break;
    }
    entry.insert(QStringLiteral("outcome"), outcome);
    entry.insert(QStringLiteral("exit"), status);
    appendHistory(entry, progress);
    return status;
}

// The number at the start of a display's text: 81 of "81 Hz".
QString leadingNumber(const QString &text)
{
    return text.section(u' ', 0, 0);
}

int runSpeed(const CommandLine &line, Progress &progress)
{
    QFile csv(line.csv);
    QTextStream csvOut(&csv);
    if (!line.csv.isEmpty()) {
        if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            printError(progress, QStringLiteral("cannot write %1: %2; nothing was started")
                                     .arg(line.csv, csv.errorString()));
            return ExitStatus::BadInput;
        }
        csvOut << "time,mph,hz\n";
        csvOut.flush();
    }

    UnitSession session(progress);
    if (const QString problem = session.open(line.port); !problem.isEmpty()) {
        printError(progress, problem);
        return ExitStatus::PortUnavailable;
    }
    int quietTicks = 0;
    const Ended ended = session.watchSpeed(line.seconds, [&](const QDateTime &time) {
        const TerminalView &view = session.view();
        progress.finish();
        printOut(view.clock + QStringLiteral("  ") + view.speed + QStringLiteral("  ") +
                 view.frequency + u'\n');
        if (csv.isOpen()) {
            csvOut << time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs) << ','
                   << leadingNumber(view.speed) << ',' << leadingNumber(view.frequency) << '\n';
            csvOut.flush();
        }
        quietTicks = session.console().variables().SpeedReading < 0 ? quietTicks + 1 : 0;
        if (quietTicks == QuietTicksBeforeNote) {
            printError(progress,
                       QStringLiteral("no speed from the unit for %1 s: it reports its speed "
                                      "only in its normal mode, after power-up or a reset, not "
                                      "once connected by read or write")
                           .arg(QuietTicksBeforeNote));
        }
    });
    switch (ended) {
    case Ended::Done:
    case Ended::Interrupted: // Ctrl-C is how a watch ends
        progress.finish();
        return ExitStatus::Done;
    default:
        printError(progress, session.text());
        return ExitStatus::NoAnswer;
    }
}

int runPorts()
{
    printOut(portListLines().join(u'\n') + u'\n');
    return ExitStatus::Done;
}

int runHistory(const CommandLine &line, Progress &progress)
{
    QStringList lines;
    QString problem;
    if (!History::read(&lines, &problem)) {
        printError(progress, problem);
        return ExitStatus::NoAnswer;
    }
    if (lines.isEmpty()) {
        printError(progress,
                   QStringLiteral("no unit written or reset yet (%1 is empty or not there)")
                       .arg(History::path()));
        return ExitStatus::Done;
    }
    QString text;
    for (const QString &entry : lines)
        text += (line.json ? entry : History::describe(entry)) + u'\n';
    printOut(text);
    return ExitStatus::Done;
}

} // namespace

int runCommand(const CommandLine &line, Progress &progress)
{
    if (line.command == u"read")
        return runRead(line, progress);
    if (line.command == u"write")
        return runWrite(line, progress);
    if (line.command == u"reset")
        return runReset(line, progress);
    if (line.command == u"speed")
        return runSpeed(line, progress);
    if (line.command == u"ports")
        return runPorts();
    return runHistory(line, progress);
}
