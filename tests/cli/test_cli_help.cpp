// ombrel-cli without a unit: --help and its exit statuses, the manual page that describes the
// same, the port listing and an empty history.

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "CliProcess.h"

// Checks what ombrel-cli prints when no unit is involved, and that its manual page agrees with its
// help. Each test function makes its own CliProcess, so variables, redirections and history set up
// in one do not reach the next. The help text is checked first against fixed phrases and then
// serves as the source for the manual page check, which looks up every option it finds there.
// Tests that need /dev/full or the man program skip themselves where those are not there.
class TestCliHelp : public QObject
{
    Q_OBJECT

private slots:
    void helpListsCommandsAndExitStatuses();
    void version();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void manPageCoversTheHelp();
    void manPageRenders();
    void ports();
    void emptyHistory();
};

void TestCliHelp::helpListsCommandsAndExitStatuses()
{
    CliProcess cli;
    const CliResult result = cli.run({"--help"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    // The leading blanks tie each phrase to the indented command list; a bare "read" would also
    // match a word inside a sentence.
    for (const char *command :
         {"  read ", "  write CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED", "  write --from FILE",
          "  reset ", "  speed ", "  ports ", "  history "})
        QVERIFY2(result.out.contains(QLatin1String(command)), command);
    // The entries for 0 and 3 end in a line break, so nothing may follow their text; the others
    // are matched by how they begin.
    for (const char *status :
         {"  0    done\n", "  1    the unit did not answer", "  2    bad usage or bad input",
          "  3    the port cannot be opened\n", "  4    verification failed",
          "  5    the history line could not be written",
          "  6    standard output or the CSV file could not be written", "  130  "})
        QVERIFY2(result.out.contains(QLatin1String(status)), status);
    // The rule that gives COM numbers their devices, as it is.
    QVERIFY2(result.out.contains(QStringLiteral(
                 "COM numbers: COM n is the device in OMBREL_COMn when that is set; otherwise the "
                 "n-th\nserial port the system lists (on-board ports first, in their number "
                 "order, then\nadapters by their /dev/serial/by-id name); past the listed "
                 "ports, /dev/ttyS(n-1).\n")),
             qPrintable(result.out));
    // The help must not promise a fixed default device, because the rule above takes the device
    // from a variable or the system's list first.
    QVERIFY2(!result.out.contains(QStringLiteral("default /dev/ttyS")), qPrintable(result.out));
}

void TestCliHelp::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("--version") << QStringList{"--version"};
    QTest::newRow("ports") << QStringList{"ports"};
}

// Standard output on a full disk: the program says so and ends with 6, never 0.
void TestCliHelp::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    CliProcess cli;
    // The redirection has to be set before run starts the process. The output then goes to the
    // device, where each write fails for lack of space, so the test looks at the exit status and
    // standard error.
    cli.process().setStandardOutputFile(QStringLiteral("/dev/full"));
    const CliResult result = cli.run(arguments);
    QCOMPARE(result.exitCode, 6);
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: cannot write the output: No space left on "
                                        "device\n"));
}

void TestCliHelp::version()
{
    CliProcess cli;
    const CliResult result = cli.run({"--version"});
    QCOMPARE(result.exitCode, 0);
    // Three numbers and one line break, nothing else: "ombrel-cli 1.4.0" fits, "ombrel-cli 1.4"
    // does not.
    static const QRegularExpression line(QStringLiteral("^ombrel-cli \\d+\\.\\d+\\.\\d+\n$"));
    QVERIFY2(line.match(result.out).hasMatch(), qPrintable(result.out));
}

void TestCliHelp::manPageCoversTheHelp()
{
    // The build must define OMBREL_CLI_MAN_PAGE as a string literal, since QStringLiteral accepts
    // nothing else.
    QFile file(QStringLiteral(OMBREL_CLI_MAN_PAGE));
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), OMBREL_CLI_MAN_PAGE);
    // The page writes hyphens as \- so that they print as hyphens, not dashes.
    const QString page = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\\-"), "-");

    CliProcess cli;
    const QString help = cli.run({"--help"}).out;
    // Takes the hyphens and lower-case letters and stops at anything else, so "--port=12" would
    // give "--port".
    static const QRegularExpression option(QStringLiteral("(--[a-z-]+)"));
    int options = 0;
    for (const QRegularExpressionMatch &match : option.globalMatch(help)) {
        ++options;
        QVERIFY2(page.contains(match.captured(1)),
                 qPrintable(match.captured(1) + QStringLiteral(" is not in ombrel-cli.1")));
    }
    // Guards against a pass by default: with an empty help text the loop above would check
    // nothing. Repeated mentions of an option count each time.
    QVERIFY(options >= 8);
    // A command may be set in bold with roman or italic text after it (.BR, .BI) or alone on its
    // line (.B). The blank or line break after the name keeps "read" from matching a longer word.
    for (const char *command : {"read", "write", "reset", "speed", "ports", "history"})
        QVERIFY2(page.contains(QStringLiteral(".BR %1 ").arg(QLatin1String(command))) ||
                     page.contains(QStringLiteral(".BI %1 ").arg(QLatin1String(command))) ||
                     page.contains(QStringLiteral(".B %1\n").arg(QLatin1String(command))),
                 command);
    // Keeps the text from the EXIT STATUS heading up to the next .SH, so that numbers set in bold
    // in other sections do not count.
    const QString statuses =
        page.section(QStringLiteral(".SH EXIT STATUS"), 1).section(".SH", 0, 0);
    // The line break after the number matters: without it, ".B 1" would also be found in ".B 130".
    for (const char *status : {"0", "1", "2", "3", "4", "5", "6", "130"})
        QVERIFY2(statuses.contains(QStringLiteral(".B %1\n").arg(QLatin1String(status))), status);
    QVERIFY(page.contains(QStringLiteral("OMBREL_COM")));
    // The port rule and the port listing as they are: the system's list first.
    QVERIFY(page.contains(QStringLiteral("serial port the system lists")));
    QVERIFY(page.contains(QStringLiteral("/dev/serial/by-id")));
    QVERIFY(!page.contains(QStringLiteral("COM1 to COM4")));
    QVERIFY(page.contains(QStringLiteral("time,mph,hz,received")));
    QVERIFY(page.contains(QStringLiteral("history.jsonl")));
}

void TestCliHelp::manPageRenders()
{
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man is not installed here");
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed width and locale keep the line breaks, the warnings and the language independent of
    // whoever runs the test.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    man.setProcessEnvironment(environment);
    // With --local-file the argument is a path, not the name of an installed page; --warnings
    // sends the formatter's complaints to standard error, which must stay empty.
    man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("--local-file"),
                                      QStringLiteral(OMBREL_CLI_MAN_PAGE)});
    QVERIFY(man.waitForFinished(30000));
    const QString warnings = QString::fromUtf8(man.readAllStandardError());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    QCOMPARE(man.exitCode(), 0);
    const QByteArray text = man.readAllStandardOutput();
    QVERIFY(text.contains("SYNOPSIS"));
    QVERIFY(text.contains("EXIT STATUS"));
}

void TestCliHelp::ports()
{
    CliProcess cli;
    cli.setVariable(QStringLiteral("OMBREL_COM3"), QStringLiteral("/tmp/unit"));
    cli.setVariable(QStringLiteral("OMBREL_COM9"), QStringLiteral("/dev/ttyUSB7"));
    cli.setVariable(QStringLiteral("OMBREL_COM4"), QString()); // empty: as if not set
    const CliResult result = cli.run({"ports"});
    QCOMPARE(result.exitCode, 0);
    // The numbers the variables set, among whatever serial ports this machine lists.
    const QStringList lines = linesOf(result.out);
    // COM1 is not set in this function: its line expects the device that CliProcess gives it, a
    // path in the test's own folder. The text stops before the bracket closes, and startsWith
    // leaves the rest open.
    const QStringList expected = {
        QStringLiteral("COM1  %1/no-such-port  (set by OMBREL_COM1").arg(cli.folder()),
        QStringLiteral("COM3  /tmp/unit  (set by OMBREL_COM3)"),
        QStringLiteral("COM9  /dev/ttyUSB7  (set by OMBREL_COM9)")};
    for (const QString &line : expected) {
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString &shown) { return shown.startsWith(line); }),
                 qPrintable(result.out));
    }
    QVERIFY2(!result.out.contains(QStringLiteral("COM4  ")), qPrintable(result.out));

    // --device points a COM number at a device for the run, a relative path taken from here.
    QProcess &process = cli.process();
    // The relative name ttyACM0 is resolved against the CLI's working directory, so setting it
    // here makes the expected path known.
    process.setWorkingDirectory(cli.folder());
    const CliResult pointed = cli.run({"--port", "2", "--device", "ttyACM0", "ports"});
    // The listing goes by COM number: COM1 is set too and comes first, so COM2 is at index 1.
    QCOMPARE(linesOf(pointed.out).at(1),
             QStringLiteral("COM2  %1/ttyACM0  (set by OMBREL_COM2)").arg(cli.folder()));
}

void TestCliHelp::emptyHistory()
{
    CliProcess cli;
    const CliResult result = cli.run({"history"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QString());
    // The remark goes to standard error, so a program reading the history from standard output
    // gets no line that is not an entry.
    QCOMPARE(result.err,
             QStringLiteral("ombrel-cli: no unit written or reset yet (%1 is empty or not there)\n")
                 .arg(cli.historyPath()));
}

QTEST_GUILESS_MAIN(TestCliHelp)
#include "test_cli_help.moc"
