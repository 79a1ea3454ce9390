/*
 * Turns the words after the program's name into a CliArguments, or into the first problem found in
 * them. parseCliArguments first walks the words once, sorting them into the command, its
 * positional arguments and the options, and checks each option's value on the spot. Only after the
 * walk does it judge the whole: whether there is a known command, whether that command takes the
 * options given, and whether the positional arguments suit it. Nothing is printed here, so the
 * caller has to look at problem, help and version before it acts on the rest.
 */
#include "CliArguments.h"

#include <QMap>
#include <QSet>

#include "EscapedText.h"
#include "serial/Sio.h"

namespace {

// An unknown command's message lists these names in this order. A name added here also needs its
// entry in CommandOptions, without which all options but --port and --device are refused, and its
// branch in runCommand, which takes a command it does not match for history.
const QStringList Commands = {"read", "write", "reset", "speed", "ports", "history", "doctor"};

// The options of each command, besides --port and --device, which every command takes.
const QMap<QString, QSet<QString>> CommandOptions = {
    {"read", {"--json"}},
    {"write", {"--from"}},
    {"reset", {"--yes"}},
    {"speed", {"--seconds", "--csv"}},
    {"ports", {}},
    {"history", {"--json"}},
    {"doctor", {"--probe", "--json"}},
};

// An option belongs in exactly one of the two sets: Flags refuse a "=value", while WithValue
// options take one from after the "=" or from the next argument. One that is in neither is
// unknown, even when CommandOptions names it.
const QSet<QString> Flags = {"--json", "--yes", "--probe", "--help", "-h", "--version", "-v"};
const QSet<QString> WithValue = {"--port", "--device", "--from", "--seconds", "--csv"};

// A whole number within bounds, digits only.
bool wholeNumber(const QString &text, int lowest, int highest, int *value)
{
    // Nine digits are at most 999999999, which fits an int, so the conversion below cannot
    // overflow whatever was typed.
    if (text.isEmpty() || text.size() > 9)
        return false;
    // toInt() alone would also accept a sign or surrounding blanks, such as "+5" or " 5"; the loop
    // refuses these.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool converted = false;
    *value = text.toInt(&converted);
    // The number is stored even when it is out of bounds: "0" with a lowest of 1 leaves 0 in
    // *value and returns false. Callers use it only after true.
    return converted && *value >= lowest && *value <= highest;
}

// A token that is a value rather than an option: "-1,2,3,4,5,6" is a list of values.
bool isOption(const QString &token)
{
    // The character after the dash decides: "-1,2" is a value, "--json" and "-h" are options, and
    // "--" is one too, later refused as unknown. A lone "-" is a value. A negative setting is thus
    // left to the parsing of the values, which can name what is wrong with it.
    return token.startsWith(u'-') && token.size() > 1 && !token.at(1).isDigit();
}

} // namespace

// Stops at the first problem, so the fields may be only partly filled when problem is set. Options
// may stand before or after the command, since position matters only among the words that are not
// options.
CliArguments parseCliArguments(const QStringList &arguments)
{
    CliArguments line;
    QStringList positional;
    // The options seen, by name, to be held against the command once it is known: in "--json read"
    // the option comes first. An option given twice counts once here, and its later value replaces
    // the earlier one.
    QSet<QString> given;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString token = arguments[i];
        // The first plain word is the command and the later ones are its arguments. An option's
        // separate value does not get here, because the index is moved past it below: in "--port 2
        // read" the command is read.
        if (!isOption(token)) {
            if (line.command.isEmpty())
                line.command = token;
            else
                positional << token;
            continue;
        }
        QString value;
        bool hasValue = false;
        // Only long options are split at "=", and at the first one, so "--from=a=b" gives the file
        // name "a=b". "-h=1" stays whole and is refused as unknown. "--from=" has a value, an
        // empty one, which the option's own branch refuses.
        if (const qsizetype equals = token.indexOf(u'=');
            token.startsWith(QStringLiteral("--")) && equals > 0) {
            value = token.mid(equals + 1);
            token = token.left(equals);
            hasValue = true;
        }
        if (!Flags.contains(token) && !WithValue.contains(token)) {
            line.problem = QStringLiteral("unknown option %1").arg(escaped(token));
            return line;
        }
        if (Flags.contains(token) && hasValue) {
            line.problem = QStringLiteral("%1 takes no value").arg(escaped(token));
            return line;
        }
        // The next argument is taken as the value whatever it looks like, so a file whose name
        // begins with a dash can be given: "--from -x" names the file "-x".
        if (WithValue.contains(token) && !hasValue) {
            if (i + 1 >= arguments.size()) {
                line.problem = QStringLiteral("%1 needs a value").arg(token);
                return line;
            }
            value = arguments[++i];
        }
        given.insert(token);

        if (token == u"--help" || token == u"-h") {
            line.help = true;
        } else if (token == u"--version" || token == u"-v") {
            line.version = true;
        } else if (token == u"--json") {
            line.json = true;
        } else if (token == u"--yes") {
            line.yes = true;
        } else if (token == u"--probe") {
            line.probe = true;
        } else if (token == u"--port") {
            int number = 0;
            // COM numbers start at 1, hence the highest is one above the highest port index. The
            // upper bound also keeps the number within what the qint16 below is meant to hold.
            if (!wholeNumber(value, 1, SioHighestPortIndex + 1, &number)) {
                line.problem = QStringLiteral("--port \"%1\": must be a COM number from 1 to %2")
                                   .arg(escaped(value))
                                   .arg(SioHighestPortIndex + 1);
                return line;
            }
            line.port = static_cast<qint16>(number);
        } else if (token == u"--device") {
            if (value.isEmpty()) {
                line.problem = QStringLiteral("--device needs the path of a serial device");
                return line;
            }
            line.device = value;
        } else if (token == u"--from") {
            if (value.isEmpty()) {
                line.problem = QStringLiteral("--from needs the name of a file");
                return line;
            }
            line.from = value;
        } else if (token == u"--seconds") {
            // The number goes straight into the result. 0 is refused because seconds == 0 already
            // stands for a watch without an end, which is had by leaving the option out.
            if (!wholeNumber(value, 1, 99999999, &line.seconds)) {
                line.problem =
                    QStringLiteral("--seconds \"%1\": must be a whole number of seconds, 1 or more")
                        .arg(escaped(value));
                return line;
            }
        } else if (token == u"--csv") {
            if (value.isEmpty()) {
                line.problem = QStringLiteral("--csv needs the name of a file");
                return line;
            }
            line.csv = value;
        }
    }

    // Must come before the checks of the command: "--help" needs no command, and "read --help"
    // would otherwise fail, as no entry of CommandOptions lists it. A problem met during the walk
    // still goes first, since it has returned already.
    if (line.help || line.version)
        return line;
    if (line.command.isEmpty()) {
        line.problem = QStringLiteral("no command given (ombrel-cli --help lists them)");
        return line;
    }
    if (!Commands.contains(line.command)) {
        line.problem = QStringLiteral("unknown command \"%1\" (the commands are %2)")
                           .arg(escaped(line.command), Commands.join(QStringLiteral(", ")));
        return line;
    }
    // A QSet has no fixed order, so of several unsuitable options any one may be the one named in
    // the message.
    for (const QString &option : given) {
        if (option != u"--port" && option != u"--device" &&
            !CommandOptions.value(line.command).contains(option)) {
            line.problem = QStringLiteral("%1 does not take %2").arg(line.command, option);
            return line;
        }
    }

    // The branches leave exactly one source: either from is set and values stays empty, or the
    // single argument becomes values. runWrite relies on this when it chooses by whether from is
    // empty. "write 1, 2, 3" arrives as three arguments and gets the message about blanks.
    if (line.command == u"write") {
        if (!line.from.isEmpty() && !positional.isEmpty()) {
            line.problem = QStringLiteral("write takes either the six values or --from FILE, "
                                          "not both");
        } else if (line.from.isEmpty() && positional.isEmpty()) {
            line.problem = QStringLiteral("write needs the six settings: "
                                          "write CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED "
                                          "or write --from FILE");
        } else if (positional.size() > 1) {
            line.problem = QStringLiteral("write takes its six values as one argument, separated "
                                          "by commas without blanks; it got %1 arguments: %2")
                               .arg(positional.size())
                               .arg(escaped(positional.join(u' ')));
        } else if (!positional.isEmpty()) {
            line.values = positional.constFirst();
        }
    } else if (!positional.isEmpty()) {
        line.problem = QStringLiteral("%1 takes no argument \"%2\"")
                           .arg(line.command, escaped(positional.constFirst()));
    }
    return line;
}

// The text is written by hand and not built from the tables above, so a new command, option,
// default or exit status has to be entered here as well.
QString helpText()
{
    return QStringLiteral(
        "Usage: ombrel-cli [--port N] [--device PATH] COMMAND [OPTIONS]\n"
        "Reads, writes and resets the Tarrowin lock controller over its serial cable, and logs\n"
        "the speed it reports, from a terminal. It speaks to the unit exactly as the ombrel\n"
        "window does. read, write and reset begin with the window's Set Up Remote: cycle\n"
        "the unit's power just before.\n"
        "\n"
        "Commands:\n"
        "  read [--json]        Read the six settings and print them by name, or as JSON.\n"
        "  write CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED\n"
        "  write --from FILE    Write six settings (FILE: what read --json printed, each setting\n"
        "                       named once), then read them back and compare. Every value is\n"
        "                       checked first: whole numbers 0 to 255, RELOCK yes, no, 1 or 0.\n"
        "  reset [--yes]        Reset the unit: 'T', then '9' once you confirm at the terminal\n"
        "                       (--yes: at once).\n"
        "  speed [--seconds N] [--csv FILE]\n"
        "                       Print the speed the unit reports, one line a second (time, mph,\n"
        "                       Hz; \"no speed received\" for a second without one), until N\n"
        "                       seconds have passed or Ctrl-C. FILE gets the same as CSV\n"
        "                       (time,mph,hz,received; mph and Hz empty and received \"no\" for\n"
        "                       a second without a speed); FILE is a regular file or not there\n"
        "                       yet, and an existing one is replaced only once the port is open\n"
        "                       and the first row is ready. Needs the unit in its normal mode\n"
        "                       (after power-up or a reset).\n"
        "  ports                The device behind each COM number in use: the serial ports the\n"
        "                       system lists and the OMBREL_COMn variables that are set.\n"
        "  history [--json]     What write and reset did, to which unit and when; control\n"
        "                       characters in it are written out (\\x1b), and --json prints\n"
        "                       each entry afresh as JSON.\n"
        "  doctor [--probe] [--json]\n"
        "                       What may keep the port from working, each finding ok, note or\n"
        "                       problem with what was seen and what to do; nothing is sent.\n"
        "                       --probe: also 5 polls, as a set-up begins, and what came back.\n"
        "                       Ends with 0 when nothing is wrong, 1 when a problem is found,\n"
        "                       3 when there is no such port.\n"
        "\n"
        "Options:\n"
        "  --port N             The unit's COM number (default 1).\n"
        "  --device PATH        Use PATH as that COM number's device (as OMBREL_COMn does).\n"
        "  -h, --help           Print this text.\n"
        "  -v, --version        Print the version.\n"
        "\n"
        "The settings, in the order write takes them: calibration, lock-delay,\n"
        "relock-after-stop, alarm-1, alarm-2, lock-speed.\n"
        "\n"
        "COM numbers: COM n is the device in OMBREL_COMn when that is set; otherwise the n-th\n"
        "serial port the system lists (on-board ports first, in their number order, then\n"
        "adapters by their /dev/serial/by-id name); past the listed ports, /dev/ttyS(n-1).\n"
        "\n"
        "Environment:\n"
        "  OMBREL_COMn          The device COM n stands for, ahead of the system's list.\n"
        "  XDG_DATA_HOME        write and reset add a line to ombrel/history.jsonl under it\n"
        "                       (default ~/.local/share), before they print their result.\n"
        "\n"
        "Exit status:\n"
        "  0    done\n"
        "  1    the unit did not answer, a transfer was incomplete or interrupted, a reading\n"
        "       was refused for noise on the line, or a reset was not confirmed\n"
        "  2    bad usage or bad input; nothing was sent\n"
        "  3    the port cannot be opened\n"
        "  4    verification failed: the unit does not hold what was written\n"
        "  5    the history line could not be written (write or reset did their work), or\n"
        "       cannot be, as found before the port is opened (nothing was sent)\n"
        "  6    standard output or the CSV file could not be written\n"
        "  130  stopped by Ctrl-C before the command had finished (speed ends with 0)\n");
}
