/*
 * Turns the command line into a UnitOptions value without ever ending the process itself.
 * parseUnitOptions() declares the options, builds the help text, lets QCommandLineParser split the
 * arguments, and settles help, version and stray arguments before it looks at the simulation
 * values. Those go through small readers, which return an empty optional for text they refuse, and
 * then through stores that write into the behaviour. The first refused value ends the work, and
 * its message comes back under Action::Fail.
 */
#include "UnitOptions.h"

#include <QCommandLineParser>

#include <optional>

namespace {

// Becomes the parser's application description, so it appears inside parser.helpText(), ahead of
// the option list.
const char *const Summary =
    "A simulated remote unit: the speed-dependent lock controller at the other end of\n"
    "ombrel's serial cable, played on a pseudo-terminal. Runs until Ctrl-C or SIGTERM.\n"
    "Example: start ombrel-unit --link /tmp/unit, then OMBREL_COM1=/tmp/unit ombrel.";

// Appended after the parser's own help. The raw string starts with a line break, which sets it off
// from the option list. Both texts are read as Latin-1, so they must not gain characters outside
// it.
const char *const Behaviour = R"(
How the unit behaves:
  The line carries raw bytes, as the 9600 baud, 8N1 cable does.
  Power-up (start, or a reset): normal mode. The unit reports the road speed once
  a second, one byte in mph, from --speed, and nothing else.
  Connecting: while the unit accepts connections (--answer-poll, --connect-window)
  the first poll '1' stops the speed reports, and the poll numbered --answer-poll is
  answered at once with 'C'. A speed byte sent just before the first poll waits in
  the PC's receive buffer and is read as that poll's reply; the PC then polls again
  and reads the 'C' after it. A unit that does not accept connections ignores polls
  and keeps reporting the speed, as a unit whose power was not cycled does.
  Connected: the unit sends nothing of its own and waits for a command:
    'R'       sends setting 0, then the next setting after each poll '1', six in all
    'W'       takes the next six bytes, whatever their values, as its new settings
    'T', '9'  resets: powers up again, accepting a connection, settings kept
  A hand-shake or transfer that hears nothing for 1000 ms is abandoned; a partial
  upload leaves the settings as they were. Other bytes are ignored.
  The PC may close and reopen its port at any time; the unit carries on.

Output:
  Standard output, a line each: "line DEVICE" (the pseudo-terminal) at start,
  "link PATH" with --link, "settings a,b,c,d,e,f" at start and after every upload,
  "mode NAME" on every change (running, connecting, connected, downloading,
  uploading, resetting) and "hang-up" when the unit closes the line.
  The --log file has one JSON object a line: {"dir":"in"|"out","ms":T,"value":B}
  for every byte received from or sent to the PC, and {"event":"mode",...},
  {"event":"settings",...}, {"event":"hang-up",...} and {"event":"lost",...} for
  a byte the line would not take. T is the system's monotonic
  clock (CLOCK_MONOTONIC, as QElapsedTimer reads it) in milliseconds.

Exit status: 0 after Ctrl-C, SIGTERM, SIGHUP or a hang-up (the link is removed
first), 1 when the line, the link or the log cannot be made or the log cannot be
written (a full disk: the unit stops and says why), 2 for a bad command line.
)";

// A whole number from min to max.
std::optional<qint64> count(const QString &text, qint64 min, qint64 max = 1'000'000'000)
{
    // ok also turns false for empty text and for numbers too large for 64 bits, so neither passes
    // as 0.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Both bounds are allowed values: with 1 and 1000, "1" and "1000" pass while "0" and "1001"
    // are refused. The default maximum of one billion fits in an int, so the caller's cast of the
    // poll number loses nothing.
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

// A whole number from min up, or the keyword, which stands for keywordValue.
std::optional<qint64> countOr(const QString &text, qint64 min, const char *keyword,
                              qint64 keywordValue)
{
    // The keyword must match exactly, case included; "Never" falls through to count() and is
    // refused. Callers pick a keywordValue below min, so a typed number cannot be mistaken for it:
    // never is 0 where numbers start at 1, forever is -1 where they start at 0.
    if (text == QLatin1String(keyword))
        return keywordValue;
    return count(text, min);
}

// All six values or nothing: one bad item refuses the whole list, so a partly filled set never
// gets out.
std::optional<UnitProtocol::UnitParameters> settingsFrom(const QString &text)
{
    // split() keeps empty items. "1,2,3,4,5,6," therefore has seven items and fails the count,
    // while "1,2,,4,5,6" has six and fails at the empty one, which is no number.
    const QStringList items = text.split(u',');
    if (items.size() != UnitProtocol::ParameterCount)
        return std::nullopt;
    UnitProtocol::UnitParameters settings{};
    for (int i = 0; i < UnitProtocol::ParameterCount; ++i) {
        bool ok = false;
        // Trimming lets a quoted list have spaces after its commas, as in "120, 5, 1, 70, 85, 15".
        const int value = items[i].trimmed().toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return std::nullopt;
        // The range check has to come before this cast, which would turn 256 into 0 without a
        // word. Item i lands in setting i, so the order typed is the order kept.
        settings[i] = static_cast<quint8>(value);
    }
    return settings;
}

// Works on its own copy of the options, so whatever was filled in before the failure, the help
// text included, is returned too. The copy also lets error refer to the caller's own
// options.error.
UnitOptions failed(UnitOptions options, const QString &error)
{
    options.action = UnitOptions::Action::Fail;
    options.error = error;
    return options;
}

} // namespace

UnitOptions parseUnitOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Summary));
    // The help and version options are kept so that isSet() can be asked about them later;
    // parse(), unlike process(), does not act on them.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption link(
        QStringLiteral("link"),
        QStringLiteral("Also make PATH a symbolic link to the line (for OMBREL_COM1=PATH). "
                       "A link already there is replaced; the link is removed on exit."),
        QStringLiteral("PATH"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Write one JSON line per byte received or sent to FILE (see Output)."),
        QStringLiteral("FILE"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("The six settings, 0 to 255, in wire order: calibration variable, "
                       "lock signal delay, re-lock after stop, overspeed alarm 1, overspeed "
                       "alarm 2, lock at speed. Default 120,5,1,70,85,15."),
        QStringLiteral("a,b,c,d,e,f"));
    const QCommandLineOption answerPoll(
        QStringLiteral("answer-poll"),
        QStringLiteral("Answer the Nth poll after power-up with 'C' (default 1). never: a unit "
                       "whose power was not cycled, which ignores polls."),
        QStringLiteral("N|never"));
    const QCommandLineOption connectWindow(
        QStringLiteral("connect-window"),
        QStringLiteral("Accept a connection only if polling starts within MS milliseconds of "
                       "power-up (default forever)."),
        QStringLiteral("MS|forever"));
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("The speeds reported in normal mode, in mph: one value, a list that "
                       "repeats (20,40,60), drive (default: a 34 s drive that accelerates to "
                       "60 mph, cruises, brakes and stops, repeated) or off."),
        QStringLiteral("PROFILE"));
    const QCommandLineOption speedBurst(
        QStringLiteral("speed-burst"),
        QStringLiteral("Send N speed bytes together at each report, faster than the PC takes "
                       "them (default 1)."),
        QStringLiteral("N"));
    const QCommandLineOption replyDelay(
        QStringLiteral("reply-delay"),
        QStringLiteral("Answer polls and download steps MS milliseconds late (default 0)."),
        QStringLiteral("MS"));
    const QCommandLineOption noiseEvery(
        QStringLiteral("noise-every"),
        QStringLiteral("Send a random noise byte every MS milliseconds, in every mode."),
        QStringLiteral("MS"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the noise bytes (default 1)."),
                                  QStringLiteral("N"));
    // Without a value name this is a plain flag. It has nothing to read or refuse, so it stays out
    // of the chain of take() calls below.
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("Send nothing at all: a dead unit or a "
                                                   "broken wire. Bytes received are still "
                                                   "logged and obeyed."));
    const QCommandLineOption muteAfter(
        QStringLiteral("mute-after"),
        QStringLiteral("Stop sending anything after the first N bytes sent."), QStringLiteral("N"));
    const QCommandLineOption hangUpAfter(
        QStringLiteral("hang-up-after"),
        QStringLiteral("Close the line, as a pulled cable does, on the Nth byte received, "
                       "before answering it; then exit."),
        QStringLiteral("N"));
    parser.addOptions({link, log, settings, answerPoll, connectWindow, speed, speedBurst,
                       replyDelay, noiseEvery, seed, silent, muteAfter, hangUpAfter});

    UnitOptions options;
    // Built before parsing, so that results that report a failure carry it as well.
    options.helpText = parser.helpText() + QString::fromLatin1(Behaviour);
    // An unknown option or a missing value is refused here, before help is considered: "--help
    // --bogus" fails, while "--help --speed bogus" shows the help, since values are checked later.
    if (!parser.parse(arguments))
        return failed(options, parser.errorText());
    if (parser.isSet(help)) {
        options.action = UnitOptions::Action::ShowHelp;
        return options;
    }
    if (parser.isSet(version)) {
        options.action = UnitOptions::Action::ShowVersion;
        return options;
    }
    if (!parser.positionalArguments().isEmpty())
        return failed(options, QStringLiteral("unexpected argument '%1'")
                                   .arg(parser.positionalArguments().constFirst()));

    // A reference into options, so the stores below fill in the object that is returned.
    UnitBehaviour &unit = options.behaviour;
    // value() gives an empty string for an option that was not given, which is just how
    // UnitOptions marks no link and no log.
    options.linkPath = parser.value(link);
    options.logPath = parser.value(log);

    // Each option: its value, the reader, where it goes and what it should have been.
    auto take = [&](const QCommandLineOption &option, auto read, auto store,
                    const char *expected) -> bool {
        // An option left out counts as success and keeps the default already in UnitBehaviour.
        if (!parser.isSet(option))
            return true;
        // When an option is given more than once, value() returns the last one.
        const QString text = parser.value(option);
        const auto value = read(text);
        if (!value) {
            // For example, "--speed-burst 0" gives "--speed-burst: expected a number 1 to 1000,
            // not '0'". Passing the three texts in one arg() call fills them in one pass, so a %1
            // typed by the user stays as it was.
            options.error = QStringLiteral("--%1: expected %2, not '%3'")
                                .arg(option.names().constFirst(), QLatin1String(expected), text);
            return false;
        }
        store(*value);
        return true;
    };
    // The && chain stops at the first refusal in the order written here, not the order typed: with
    // both --seed and --speed wrong, --speed is reported. settingsFrom and SpeedProfile::parse
    // already have a reader's form, text in and optional out; the other readers are lambdas that
    // fix the limits. The seed names its own maximum because the default one billion would cut off
    // part of the quint32 range.
    const bool ok =
        take(
            settings, settingsFrom, [&](auto v) { unit.settings = v; },
            "six numbers 0 to 255 separated by commas") &&
        take(
            answerPoll, [](const QString &t) { return countOr(t, 1, "never", 0); },
            [&](qint64 v) { unit.answerPoll = static_cast<int>(v); },
            "a number of 1 or more, or never") &&
        take(
            connectWindow, [](const QString &t) { return countOr(t, 0, "forever", -1); },
            [&](qint64 v) { unit.connectWindowMs = v; }, "milliseconds (0 or more), or forever") &&
        take(
            speed, SpeedProfile::parse, [&](const SpeedProfile &v) { unit.speed = v; },
            "off, drive, or speeds 0 to 255 separated by commas") &&
        take(
            speedBurst, [](const QString &t) { return count(t, 1, 1000); },
            [&](qint64 v) { unit.speedBurst = static_cast<int>(v); }, "a number 1 to 1000") &&
        take(
            replyDelay, [](const QString &t) { return count(t, 0); },
            [&](qint64 v) { unit.replyDelayMs = v; }, "milliseconds, 0 or more") &&
        take(
            noiseEvery, [](const QString &t) { return count(t, 1); },
            [&](qint64 v) { unit.noiseEveryMs = v; }, "milliseconds, 1 or more") &&
        take(
            seed, [](const QString &t) { return count(t, 0, 0xFFFFFFFF); },
            [&](qint64 v) { unit.seed = static_cast<quint32>(v); }, "a number, 0 or more") &&
        take(
            muteAfter, [](const QString &t) { return count(t, 0); },
            [&](qint64 v) { unit.muteAfter = v; }, "a number of bytes, 0 or more") &&
        take(
            hangUpAfter, [](const QString &t) { return count(t, 1); },
            [&](qint64 v) { unit.hangUpAfter = v; }, "a number of bytes, 1 or more");
    // take() has already left the message in options.error; this adds the Fail action. Values
    // stored before the refusal remain in the behaviour.
    if (!ok)
        return failed(options, options.error);
    unit.silent = parser.isSet(silent);
    return options;
}
