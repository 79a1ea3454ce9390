/*
 * Carries out one parsed command and returns the program's exit status. Results go to standard
 * output through printOut, while errors and notes go through printError. read, write and reset
 * share openAndConnect, which opens the port and connects to the unit, whereas speed only opens
 * the port and listens. write and reset make sure the history can be written before they open the
 * port, and once they have begun to change the unit they end through conclude, which records the
 * outcome before telling it.
 */
#include "Commands.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "common/NumberText.h"
#include "ConsoleSession.h"
#include "CsvFile.h"
#include "Doctor.h"
#include "EscapedText.h"
#include "ExitStatus.h"
#include "History.h"
#include "serial/PortListing.h"
#include "SettingsText.h"
#include "Terminal.h"

using namespace UnitProtocol;
using Ended = ConsoleSession::Ended;

namespace {

// A consecutive run of speed ticks without a byte after which the user is told why that may be.
constexpr int QuietTicksBeforeNote = 3;

// Writes to standard output at once; false, with why printed, when it could not be written
// (a full disk, a closed pipe).
bool printOut(const QString &text, Progress &progress)
{
    // The bytes are counted after the conversion to the local encoding, as one character may take
    // several of them.
    const QByteArray bytes = text.toLocal8Bit();
    // Cleared so that an error left by some earlier call is not reported as the reason; if the
    // write sets none, EIO stands in for it below.
    errno = 0;
    const size_t written =
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // stdout is buffered, so a full disk may show only when the buffer is flushed. The flush also
    // makes each line of a speed watch appear as it is made, even into a pipe.
    if (written == static_cast<size_t>(bytes.size()) && std::fflush(stdout) == 0)
        return true;
    // Saved before the calls below, which may change errno.
    const int error = errno;
    std::clearerr(stdout);
    printError(progress, QStringLiteral("cannot write the output: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
    return false;
}

QString comName(const ConsoleSession &session)
{
    // The device path can come from the user, so it is escaped before it reaches a terminal.
    return QStringLiteral("COM%1 (%2)").arg(session.portNumber()).arg(escaped(session.device()));
}

// Opens the port and connects to the unit; Done, or the exit status with the reason printed.
int openAndConnect(ConsoleSession &session, const CliArguments &line, Progress &progress)
{
    // open() returns the reason as text, and an empty text means the port is open.
    if (const QString problem = session.open(line.port); !problem.isEmpty()) {
        printError(progress, escapedLines(problem));
        return ExitStatus::PortUnavailable;
    }
    switch (session.connectUnit()) {
    case Ended::Done:
        // The pause sits between connecting and the first transfer, so callers can begin theirs at
        // once. write pauses in the same way between its own transfers.
        session.pause();
        return ExitStatus::Done;
    case Ended::Interrupted:
        printError(progress, QStringLiteral("interrupted: ") + session.text());
        return ExitStatus::Interrupted;
    // Every other ending counts as no answer; the number of polls tells the user how long the unit
    // was tried.
    default:
        printError(progress, QStringLiteral("%1 (COM%2, %3: %4 polls)")
                                 .arg(session.text())
                                 .arg(session.portNumber())
                                 .arg(escaped(session.device()))
                                 .arg(session.polls()));
        return ExitStatus::NoAnswer;
    }
}

// Whether the history can take the line of a write or reset, before the port is opened: Done, or
// HistoryNotKept with why printed, and nothing sent.
int checkHistory(Progress &progress)
{
    // Run before the port is opened, so that a history that cannot be written stops the command
    // while the unit is still untouched. It does not replace the check in conclude, since the
    // append can still fail later.
    if (QString problem; !History::checkWritable(&problem)) {
        printError(progress,
                   QStringLiteral("the history %1 cannot be written: %2; nothing was sent")
                       .arg(escaped(History::path()), escaped(problem)));
        return ExitStatus::HistoryNotKept;
    }
    return ExitStatus::Done;
}

// How write and reset end: the history line is written, and on the disk, before anything about
// the outcome is told, so that nothing that happened to a unit goes unrecorded. Then the error
// (standard error) and the result (standard output) are printed. A history that was not kept, or
// a result that could not be printed, is an error of its own when the command itself succeeded.
int conclude(QJsonObject entry, int status, const QString &outcome, const QString &error,
             const QString &result, Progress &progress)
{
    // entry is a copy, so the caller's object stays as it was. "exit" holds the status of the work
    // on the unit: if the append or the printing fails afterwards, the program ends with another
    // status than the line shows.
    entry.insert(QStringLiteral("outcome"), outcome);
    entry.insert(QStringLiteral("exit"), status);
    QString problem;
    const bool kept = History::append(entry, &problem);

    if (!error.isEmpty())
        printError(progress, error);
    bool printed = true;
    if (!result.isEmpty()) {
        // Ends the progress display before the result is printed.
        progress.finish();
        printed = printOut(result, progress);
    }
    if (!kept) {
        printError(progress, QStringLiteral("the history was not kept: %1 (outcome: %2)")
                                 .arg(escaped(problem), outcome));
        // The work's own failure outranks the lost history line: NotVerified stays NotVerified,
        // and only Done becomes HistoryNotKept. This is looked at before the failed printing, so
        // when both go wrong after a success the status is HistoryNotKept.
        return status == ExitStatus::Done ? ExitStatus::HistoryNotKept : status;
    }
    if (!printed && status == ExitStatus::Done)
        return ExitStatus::OutputFailed;
    return status;
}

int runRead(const CliArguments &line, ConsoleParts parts, Progress &progress)
{
    ConsoleSession session(parts, progress);
    if (const int status = openAndConnect(session, line, progress); status != ExitStatus::Done)
        return status;
    SettingsText::ReadSettings settings;
    switch (session.download(&settings)) {
    case Ended::Done: {
        progress.finish();
        UnitParameters complete{};
        // The settings are dereferenced without a check, which holds only because this is the Done
        // case; an incomplete download has gaps and must not get here.
        for (int position = 0; position < ParameterCount; ++position)
            complete[position] = *settings[position];
        if (!printOut(line.json ? SettingsText::toJson(complete) : SettingsText::toLines(settings),
                      progress))
            return ExitStatus::OutputFailed;
        return ExitStatus::Done;
    }
    // Settings that did arrive are not printed, so a script reading standard output gets either
    // all of them or nothing. The error names the missing ones.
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

int runWrite(const CliArguments &line, ConsoleParts parts, Progress &progress)
{
    // The checks run from the cheapest to the one that touches the unit: the values, then the
    // history, then the port. Each return up to the connection can therefore say truthfully that
    // nothing was sent.
    const SettingsText::Parsed parsed = line.from.isEmpty() ? SettingsText::parseList(line.values)
                                                            : SettingsText::readFile(line.from);
    if (!parsed.settings) {
        printError(progress, parsed.problem + QStringLiteral("; nothing was sent"));
        return ExitStatus::BadInput;
    }
    const UnitParameters written = *parsed.settings;
    if (const int status = checkHistory(progress); status != ExitStatus::Done)
        return status;

    ConsoleSession session(parts, progress);
    if (const int status = openAndConnect(session, line, progress); status != ExitStatus::Done)
        return status;

    // What the unit held before, for the history; a read that falls short does not stop the
    // write, whose own read-back decides.
    SettingsText::ReadSettings before;
    // This read decides whether to go on. Incomplete still writes, and the gaps are kept in
    // "before"; an interruption or any other failure stops here. None of these returns leaves a
    // history line, because no setting has been written yet.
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

    // Made before the upload, so that from here on every way out has an entry to hand to conclude.
    QJsonObject entry =
        History::entry(QStringLiteral("write"), session.portNumber(), session.device());
    entry.insert(QStringLiteral("before"), SettingsText::toJsonValue(before));
    // asRead puts the complete set into the form a download has, so "before", "written" and
    // "after" are stored alike.
    entry.insert(QStringLiteral("written"),
                 SettingsText::toJsonValue(SettingsText::asRead(written)));
    // For the endings whose history outcome and error message are the same text and which have no
    // result to print. It captures entry by reference, so it passes on what has been inserted by
    // the time it is called.
    const auto failed = [&](int status, const QString &outcome) {
        return conclude(entry, status, outcome, outcome, QString(), progress);
    };

    // An upload that stops partway may already have changed settings, so failures are recorded
    // from here on instead of merely printed.
    switch (session.upload(written)) {
    case Ended::Done:
        break;
    case Ended::Interrupted:
        return failed(ExitStatus::Interrupted, QStringLiteral("interrupted: ") + session.text());
    default:
        return failed(ExitStatus::NoAnswer, session.text());
    }
    session.pause();

    SettingsText::ReadSettings after;
    const Ended readBack = session.download(&after);
    // An incomplete read-back is recorded with what arrived and then goes on to the comparison
    // below; it does not return as a failed transfer.
    if (readBack == Ended::Done || readBack == Ended::Incomplete)
        entry.insert(QStringLiteral("after"), SettingsText::toJsonValue(after));
    if (readBack == Ended::Interrupted) {
        return failed(ExitStatus::Interrupted,
                      QStringLiteral("written, interrupted while reading back: ") + session.text());
    }
    if (readBack == Ended::Failed)
        return failed(ExitStatus::NoAnswer,
                      QStringLiteral("written, not read back: ") + session.text());

    const QStringList differences = SettingsText::differences(written, after);
    if (!differences.isEmpty()) {
        // The same differences are told twice: joined by "; " for the history, where an entry
        // takes one line, and one to a line for the terminal.
        return conclude(entry, ExitStatus::NotVerified,
                        QStringLiteral("verification failed: ") +
                            differences.join(QStringLiteral("; ")),
                        QStringLiteral("verification failed: the unit on %1 does not hold "
                                       "what was written:\n  %2")
                            .arg(comName(session), differences.join(QStringLiteral("\n  "))),
                        QString(), progress);
    }
    // "it held" comes from the first read, which may have been incomplete; "holds" comes from the
    // read-back and not from the values asked for.
    return conclude(
        entry, ExitStatus::Done, QStringLiteral("verified"), QString(),
        QStringLiteral("verified: the unit on %1 holds %2 (it held %3)\n")
            .arg(comName(session), SettingsText::toList(after), SettingsText::toList(before)),
        progress);
}

int runReset(const CliArguments &line, ConsoleParts parts, Progress &progress)
{
    // Has to be settled before the port is opened: the question comes when 'T' has already gone to
    // the unit, and with nobody to answer it the reset would be left half done.
    if (!line.yes && !inputIsTerminal()) {
        printError(progress, QStringLiteral("reset asks for confirmation at the terminal, and "
                                            "standard input is not one: give --yes to reset "
                                            "without asking; nothing was sent"));
        return ExitStatus::BadInput;
    }
    if (const int status = checkHistory(progress); status != ExitStatus::Done)
        return status;
    ConsoleSession session(parts, progress);
    if (const int status = openAndConnect(session, line, progress); status != ExitStatus::Done)
        return status;

    // reset() calls this between 'T' and '9', and true lets it send the '9'. With --yes the
    // message is still shown, but nobody is asked.
    const Ended ended = session.reset([&](const QString &message) {
        if (line.yes) {
            progress.show(message);
            return true;
        }
        return confirmAtTerminal(message, progress);
    });
    const QJsonObject entry =
        History::entry(QStringLiteral("reset"), session.portNumber(), session.device());
    switch (ended) {
    case Ended::Done:
        return conclude(
            entry, ExitStatus::Done, QStringLiteral("'T' and '9' sent"), QString(),
            QStringLiteral("reset: the unit on %1 got 'T' and '9'\n").arg(comName(session)),
            progress);
    // A refusal is recorded too, since the unit did get the 'T'. It shares its exit status with a
    // unit that does not answer, as the help text says.
    case Ended::Declined: {
        const QString outcome = QStringLiteral("not confirmed: the unit got 'T' but not '9'");
        return conclude(entry, ExitStatus::NoAnswer, outcome, outcome, QString(), progress);
    }
    case Ended::Interrupted: {
        const QString outcome = QStringLiteral("interrupted: the unit got 'T' but not '9'");
        return conclude(entry, ExitStatus::Interrupted, outcome, outcome, QString(), progress);
    }
    // The reason given by the session serves as both the recorded outcome and the error.
    default:
        return conclude(entry, ExitStatus::NoAnswer, session.text(), session.text(), QString(),
                        progress);
    }
}

// The CSV file of a speed log: "time,mph,hz,received", then a row a second; a second in which
// no byte came has empty mph and Hz and "no", so that the log shows its gaps.
class SpeedCsv
{
public:
    // An empty path means that no log was asked for; callers ask wanted() before write(), which
    // would otherwise try to open a file without a name.
    explicit SpeedCsv(const QString &path) : m_file(path), m_wanted(!path.isEmpty()) {}

    bool wanted() const { return m_wanted; }

    // Writes one row, the header and the file itself first; false, with why, when it failed.
    bool write(const QByteArray &row, QString *problem)
    {
        QByteArray bytes = row;
        // The file is opened with the first row and not in the constructor, so an existing log is
        // not replaced by a watch that never gets a tick. The header goes out in the same write as
        // that row, and later calls find the file open and add only their own.
        if (!m_file.isOpen()) {
            if (!CsvFile::open(m_file, problem))
                return false;
            bytes.prepend("time,mph,hz,received\n");
        }
        // Flushing after each row keeps the log up to date while the watch runs, and brings out a
        // full disk at the row it hits instead of at the close.
        if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
            *problem = m_file.errorString();
            return false;
        }
        return true;
    }

private:
    QFile m_file;
    bool m_wanted;
};

// Does not call connectUnit(), because the unit reports its speed in its normal mode only and not
// once connected. It leaves no history line either, as it changes nothing on the unit.
int runSpeed(const CliArguments &line, ConsoleParts parts, Progress &progress)
{
    // Asked before the port is opened, so a bad file name is reported at once and not after the
    // first second of the watch.
    if (const QString problem = line.csv.isEmpty() ? QString() : CsvFile::whyNotWritable(line.csv);
        !problem.isEmpty()) {
        printError(progress, QStringLiteral("cannot write %1: %2; nothing was started")
                                 .arg(escaped(line.csv), problem));
        return ExitStatus::BadInput;
    }
    SpeedCsv csv(line.csv);

    ConsoleSession session(parts, progress);
    if (const QString problem = session.open(line.port); !problem.isEmpty()) {
        printError(progress, escapedLines(problem));
        return ExitStatus::PortUnavailable;
    }
    int quietTicks = 0;
    bool outputFailed = false;
    // Called for each tick; returning false ends the watch. outputFailed keeps the reason, so that
    // a stop caused by the output is not taken for an ordinary end of the watch.
    const Ended ended = session.watchSpeed(line.seconds, [&](const SpeedTick &tick) {
        const bool received = tick.received();
        progress.finish();
        const QString shown = received ? StatusText::speed(tick.mph) + QStringLiteral("  ") +
                                             StatusText::frequency(tick.hertz)
                                       : QStringLiteral("no speed received");
        // The terminal line comes first: if it cannot be printed, the watch ends without a CSV row
        // for that tick.
        if (!printOut(clockText(tick.time) + QStringLiteral("  ") + shown + u'\n', progress)) {
            outputFailed = true;
            return false;
        }
        if (csv.wanted()) {
            const QDateTime &time = tick.time;
            // Qt writes a local time in ISO form without its offset. Converting it to a fixed
            // offset keeps the same clock time and adds the offset, as in "12:00:00.000+02:00", so
            // rows on both sides of a clock change stay distinct.
            const QString row =
                time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs) +
                (received ? u',' + DecimalText(tick.mph) + u',' + DecimalText(tick.hertz) +
                                QStringLiteral(",yes\n")
                          : QStringLiteral(",,,no\n"));
            if (QString problem; !csv.write(row.toUtf8(), &problem)) {
                printError(progress,
                           QStringLiteral("cannot write %1: %2").arg(escaped(line.csv), problem));
                outputFailed = true;
                return false;
            }
        }
        // The test is for equality, so a silence gets one note: the count goes 1, 2, 3 with the
        // note, then 4, 5 without. A tick with a speed sets it back to 0, and a later silence is
        // noted anew.
        quietTicks = received ? 0 : quietTicks + 1;
        if (quietTicks == QuietTicksBeforeNote) {
            printError(progress,
                       QStringLiteral("no speed from the unit for %1 s: it reports its speed "
                                      "only in its normal mode, after power-up or a reset, not "
                                      "once connected by read or write")
                           .arg(QuietTicksBeforeNote));
        }
        return true;
    });
    // Looked at before the ending, and the reason is already printed by then.
    if (outputFailed)
        return ExitStatus::OutputFailed;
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

int runPorts(Progress &progress)
{
    // A device's name may come from an OMBREL_COMn variable, as it was set.
    QStringList lines = portListLines();
    // Escaped line by line before joining, so that the line breaks put between the ports are not
    // escaped with them.
    for (QString &portLine : lines)
        portLine = escaped(portLine);
    if (!printOut(lines.join(u'\n') + u'\n', progress))
        return ExitStatus::OutputFailed;
    return ExitStatus::Done;
}

// Every line in the file's order. A line that is not an entry (cut short, or not written by
// ombrel-cli) prints as such, escaped; with --json it is reported on standard error instead, so
// that standard output holds JSON lines only, each made afresh from the entry, never the stored
// text itself.
int runHistory(const CliArguments &line, Progress &progress)
{
    QStringList lines;
    QString problem;
    if (!History::read(&lines, &problem)) {
        printError(progress, escaped(problem));
        return ExitStatus::NoAnswer;
    }
    QString text;
    int entries = 0;
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        const QString &entry = lines[number - 1];
        if (entry.isEmpty())
            continue;
        // Counts every line that is not blank, entry or not, so a file with nothing but damaged
        // lines is not reported as empty.
        ++entries;
        if (!line.json) {
            text += History::describe(entry) + u'\n';
        } else if (History::isEntry(entry)) {
            text += History::toJsonLine(entry) + u'\n';
        } else {
            printError(progress, QStringLiteral("%1 line %2 is not a history entry: %3")
                                     .arg(escaped(History::path()))
                                     .arg(number)
                                     .arg(escaped(entry)));
        }
    }
    // An empty history is no failure: the remark goes through printError, standard output stays
    // empty and the status is Done.
    if (entries == 0) {
        printError(progress,
                   QStringLiteral("no unit written or reset yet (%1 is empty or not there)")
                       .arg(escaped(History::path())));
        return ExitStatus::Done;
    }
    // With --json the text is empty when no line was an entry; nothing is printed then, and the
    // status is still Done.
    if (!text.isEmpty() && !printOut(text, progress))
        return ExitStatus::OutputFailed;
    return ExitStatus::Done;
}

} // namespace

// Expects a line that parseCliArguments accepted, since problem, help and version are not looked
// at here. Whatever matches no branch runs as history, so a new command needs its own branch above
// the last return.
int runCommand(const CliArguments &line, ConsoleParts parts, Progress &progress)
{
    if (line.command == u"read")
        return runRead(line, parts, progress);
    if (line.command == u"write")
        return runWrite(line, parts, progress);
    if (line.command == u"reset")
        return runReset(line, parts, progress);
    if (line.command == u"speed")
        return runSpeed(line, parts, progress);
    if (line.command == u"ports")
        return runPorts(progress);
    if (line.command == u"doctor")
        return runDoctor(line, parts, progress);
    return runHistory(line, progress);
}
