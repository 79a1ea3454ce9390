/*
 * Decides from the command line whether the program opens its windows or only prints an answer and
 * ends. The raw arguments are decoded to strings, cut at the web engine's marker and parsed, and
 * the result is a CommandLineAnswer with the texts and the exit status. Only runCommandLineOnly
 * prints; the functions under it just build the answer, with the port listing passed in as a
 * function. All of this works without an application object, so it can run before one is made.
 */
#include "StartupOptions.h"

#include <QCommandLineParser>

#include <cstdio>

#include "serial/PortListing.h"

namespace {

// Options QGuiApplication and QApplication read themselves: they are let through to the windows.
const QStringList QtOptionsWithValue{
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("geometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("icon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("title"),
    QStringLiteral("name"),
    QStringLiteral("session"),
    QStringLiteral("display"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("qmljsdebugger"),
    QStringLiteral("visual"),
};
// Kept apart from the list above because these take no value; declared with one, the parser would
// swallow the argument that follows them.
const QStringList QtFlagOptions{
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("sync"),        QStringLiteral("testability"),
};

// Everything from here on belongs to the help window's web engine.
const QString WebEngineArguments = QStringLiteral("--webEngineArgs");

QString usageFor(const QString &programName, const QCommandLineParser &parser)
{
    // Qt's help text names the program as "<executable_name>" when no application object exists
    // yet; the first line is written here instead.
    const QString text = parser.helpText();
    // section(u'\n', 1) keeps what follows the first newline, dropping Qt's own usage line. Only
    // the first literal goes through arg(), so a percent sign in the help text is left alone.
    return QStringLiteral("Usage: %1 [options]\n").arg(programName) + text.section(u'\n', 1) +
           QStringLiteral("\nEnvironment:\n"
                          "  OMBREL_COMn  The device COM n stands for, instead of the n-th serial\n"
                          "               port the system lists; e.g. OMBREL_COM1=/dev/ttyUSB0.\n");
}

CommandLineAnswer wrongArgument(const QString &programName, const QString &error)
{
    CommandLineAnswer answer;
    answer.startWindows = false;
    answer.exitStatus = 2;
    // Passing both strings in one arg() call fills the places in a single pass, so a "%1" typed by
    // the user and quoted in the error is not replaced in turn.
    answer.standardError =
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(programName, error);
    return answer;
}

} // namespace

CommandLineAnswer answerCommandLine(const QStringList &arguments, const QString &programName,
                                    const QString &version,
                                    const std::function<QStringList()> &listPorts)
{
    QStringList ours = arguments;
    // The marker and all that follows are cut off, so the parser does not reject engine switches
    // as unknown: "prog --help --webEngineArgs --x" is read as "prog --help".
    if (const qsizetype engine = ours.indexOf(WebEngineArguments); engine >= 0)
        ours.resize(engine);
    // With just the program name left, the default answer applies, which is to start the windows.
    if (ours.size() <= 1)
        return {};

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configures and watches the Tarrowin speed-dependent lock controller over "
                       "a serial line\n(9600 baud, 8 data bits, no parity, one stop bit). "
                       "Without options it opens its window\nand COM1."));
    // Qt's options are written with one dash. Without this mode "-platform" would be read as a
    // bundle of the single letters p, l, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    const QCommandLineOption listPortsOption(
        QStringLiteral("list-ports"),
        QStringLiteral("Print the device each COM number stands for, then exit."));
    parser.addOptions({help, showVersion, listPortsOption});
    // Declared only so that the parser accepts them along with their values; Qt reads them itself
    // later, and they stay out of the help text.
    for (const QString &name : QtOptionsWithValue) {
        QCommandLineOption option(name);
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString &name : QtFlagOptions) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() only reports failure, whereas process() would print the error and end the program by
    // itself.
    if (!parser.parse(ours))
        return wrongArgument(programName, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return wrongArgument(programName, QStringLiteral("unexpected argument '%1'")
                                              .arg(parser.positionalArguments().constFirst()));

    CommandLineAnswer answer;
    // When several are given, help wins over version and version over the port list. With none of
    // them set, the answer goes back unchanged and the windows open.
    if (parser.isSet(help))
        answer.standardOutput = usageFor(programName, parser);
    else if (parser.isSet(showVersion))
        answer.standardOutput = programName + u' ' + version + u'\n';
    else if (parser.isSet(listPortsOption))
        answer.standardOutput = listPorts().join(u'\n') + u'\n';
    else
        return answer;
    answer.startWindows = false;
    return answer;
}

CommandLineAnswer answerCommandLine(const QStringList &arguments, const QString &programName,
                                    const QString &version)
{
    return answerCommandLine(arguments, programName, version, [] { return portListLines(); });
}

std::optional<int> runCommandLineOnly(int argc, char *argv[], const QString &programName,
                                      const QString &version)
{
    if (argc <= 1)
        return std::nullopt;
    // No application object exists yet to supply the arguments, so they are decoded here from the
    // local 8-bit encoding; the output is encoded back the same way.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineAnswer answer = answerCommandLine(arguments, programName, version);
    // No value means "carry on and open the windows"; a value is the exit status main() should end
    // with.
    if (answer.startWindows)
        return std::nullopt;
    std::fputs(answer.standardOutput.toLocal8Bit().constData(), stdout);
    std::fputs(answer.standardError.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return answer.exitStatus;
}
