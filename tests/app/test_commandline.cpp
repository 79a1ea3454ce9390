// The command line: --help, --version and --list-ports answer and end the program before any
// window or application object exists; Qt's own options pass through to the windows; anything
// else is an error.

#include <QtTest>

#include <QTemporaryFile>

#include "app/StartupOptions.h"
#include "serial/SystemPorts.h"
#include "support/PseudoTerminal.h"

#include <cstdio>
#include <unistd.h>

namespace {

// The names every call under test gets. OMBREL_VERSION comes from the build, so the --version rows
// compose their expected text from Version instead of spelling it out.
const QString Program = QStringLiteral("ombrel");
const QString Version = QStringLiteral(OMBREL_VERSION);

// Puts a program path in front as argument zero, so that a row lists just what a user would type.
// The lambda stands in for the port listing with one fixed line, which keeps the rows independent
// of the ports the machine has.
CommandLineAnswer answer(const QStringList &arguments)
{
    return answerCommandLine(QStringList{QStringLiteral("/usr/bin/ombrel")} + arguments, Program,
                             Version, [] { return QStringList{"COM1  /dev/ttyUSB0  (adapter)"}; });
}

// What runCommandLineOnly printed and returned when main() ran it, before any QCoreApplication.
struct RunBeforeApplication
{
    // Optional, so that "no exit status was given" stays distinct from status 0.
    std::optional<int> status;
    QByteArray output;
    // The device path COM1 had during the run, kept as a copy because the pseudo-terminal is gone
    // by the time the tests start.
    QString com1;
};
// Filled by main() and read by listPortsBeforeAnyApplicationObject(); a global because Qt Test
// calls the slots without arguments.
RunBeforeApplication beforeApplication;

} // namespace

// Works on two levels: answers() and listPortsShowsTheVariable() call answerCommandLine() and
// inspect the texts it returns, while listPortsBeforeAnyApplicationObject() only examines what
// main() captured earlier from runCommandLineOnly().
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void listPortsBeforeAnyApplicationObject();
    void listPortsShowsTheVariable();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("startWindows");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("output"); // standard output starts with this
    QTest::addColumn<QString>("error");  // standard error starts with this

    QTest::newRow("none") << QStringList{} << true << 0 << ""
                          << "";
    QTest::newRow("Qt's platform option")
        << QStringList{"-platform", "offscreen"} << true << 0 << ""
        << "";
    // The values ":1" and "1a2b" stand apart from their options, and must be taken as belonging to
    // them; a stray word by itself is an error, as the file name row shows.
    QTest::newRow("Qt's options in both spellings")
        << QStringList{"--style=fusion", "-reverse", "-display", ":1", "-session", "1a2b"} << true
        << 0 << ""
        << "";
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: ombrel [options]\n"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << false << 0 << "Usage: ombrel [options]\n"
                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << false << 0
                               << QStringLiteral("ombrel %1\n").arg(Version) << "";
    QTest::newRow("-v") << QStringList{"-v"} << false << 0
                        << QStringLiteral("ombrel %1\n").arg(Version) << "";
    QTest::newRow("--list-ports") << QStringList{"--list-ports"} << false << 0
                                  << "COM1  /dev/ttyUSB0  (adapter)\n"
                                  << "";
    QTest::newRow("--list-ports with a Qt option")
        << QStringList{"-platform", "offscreen", "--list-ports"} << false << 0
        << "COM1  /dev/ttyUSB0  (adapter)\n"
        << "";
    // --help wins although --list-ports stands first.
    QTest::newRow("help comes before the rest")
        << QStringList{"--list-ports", "--help"} << false << 0 << "Usage: ombrel"
        << "";
    QTest::newRow("the web engine's arguments are its own")
        << QStringList{"--webEngineArgs", "--no-sandbox"} << true << 0 << ""
        << "";
    // A near miss is not completed to --list-ports; it ends with status 2.
    QTest::newRow("unknown option")
        << QStringList{"--list-port"} << false << 2 << ""
        << "ombrel: Unknown option 'list-port'.\nTry 'ombrel --help' for more information.\n";
    QTest::newRow("a file name") << QStringList{"settings.txt"} << false << 2 << ""
                                 << "ombrel: unexpected argument 'settings.txt'\n";
    QTest::newRow("a Qt option without its value") << QStringList{"-platform"} << false << 2 << ""
                                                   << "ombrel: Missing value after";
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, startWindows);
    QFETCH(int, exitStatus);
    QFETCH(QString, output);
    QFETCH(QString, error);

    const CommandLineAnswer result = answer(arguments);
    QCOMPARE(result.startWindows, startWindows);
    QCOMPARE(result.exitStatus, exitStatus);
    // An empty expectation needs its own exact comparison: every string starts with the empty one,
    // so startsWith() would let unexpected output through.
    if (output.isEmpty())
        QCOMPARE(result.standardOutput, QString());
    else
        QVERIFY2(result.standardOutput.startsWith(output), qPrintable(result.standardOutput));
    if (error.isEmpty())
        QCOMPARE(result.standardError, QString());
    else
        QVERIFY2(result.standardError.startsWith(error), qPrintable(result.standardError));
    // Applies to each row that expects the usage text. The help must name the program's own
    // options and variables, but not the Qt options it passes through.
    if (output.startsWith(QStringLiteral("Usage"))) {
        for (const QString &line :
             QStringList{"  -h, --help", "  -v, --version", "  --list-ports", "  OMBREL_COMn"})
            QVERIFY2(result.standardOutput.contains(line), qPrintable(result.standardOutput));
        QVERIFY2(!result.standardOutput.contains(QStringLiteral("platform")),
                 qPrintable(result.standardOutput));
    }
}

// main() below ran `ombrel --list-ports` with OMBREL_COM1 pointing at a pseudo-terminal before
// creating the test's application object, as the program's main() does before its windows.
void TestCommandLine::listPortsBeforeAnyApplicationObject()
{
    QVERIFY(!beforeApplication.com1.isEmpty());
    QCOMPARE(beforeApplication.status, std::optional<int>(0));
    // The system's own ports are listed too; the variable's line may say which one it replaces.
    const QByteArray line =
        QStringLiteral("COM1  %1  (set by OMBREL_COM1").arg(beforeApplication.com1).toLocal8Bit();
    QVERIFY2(beforeApplication.output.startsWith(line), beforeApplication.output.constData());
    QVERIFY(beforeApplication.output.endsWith('\n'));
}

void TestCommandLine::listPortsShowsTheVariable()
{
    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    qputenv("OMBREL_COM2", unit.slavePath().toLocal8Bit());
    // One listed adapter takes COM1, so the COM2 line can come only from the variable.
    setSystemSerialPortsSource([] {
        return QList<SerialPortEntry>{{"/dev/ttyUSB0", "FT232R USB UART", true, "usb-FTDI"}};
    });
    // No listing function is passed here, unlike in answer(), so the ports come from the source
    // set above.
    const CommandLineAnswer result = answerCommandLine(
        {QStringLiteral("ombrel"), QStringLiteral("--list-ports")}, Program, Version);
    // Undone before the comparison, because a failing QCOMPARE returns at once and would leave the
    // source and the variable set for later tests.
    resetSystemSerialPortsSource();
    qunsetenv("OMBREL_COM2");
    QCOMPARE(result.standardOutput,
             QStringLiteral("COM1  /dev/ttyUSB0  FT232R USB UART  (adapter)\n"
                            "COM2  %1  (set by OMBREL_COM2)\n")
                 .arg(unit.slavePath()));
}

// Written out because QTEST_MAIN would create the application object first, and the captured run
// has to happen before one exists.
int main(int argc, char *argv[])
{
    {
        // Standard output goes to a file while the command line is answered.
        PseudoTerminal unit;
        QTemporaryFile captured;
        if (!unit.isValid() || !captured.open())
            return 1;
        qputenv("OMBREL_COM1", unit.slavePath().toLocal8Bit());
        // Text still buffered from before must leave now, or it would end up in the captured file.
        std::fflush(stdout);
        const int savedOutput = dup(STDOUT_FILENO);
        dup2(captured.handle(), STDOUT_FILENO);
        char program[] = "ombrel";
        char listPorts[] = "--list-ports";
        // Laid out as a real argv: writable strings and a closing null pointer, which the count of
        // 2 leaves out.
        char *arguments[] = {program, listPorts, nullptr};
        beforeApplication.status = runCommandLineOnly(2, arguments, Program, Version);
        // Pushes the answer into the file while the descriptor still points there; flushed later,
        // it would go to the real standard output.
        std::fflush(stdout);
        dup2(savedOutput, STDOUT_FILENO);
        close(savedOutput);
        // Left set, it would take over COM1 in listPortsShowsTheVariable(), which expects
        // /dev/ttyUSB0 there.
        qunsetenv("OMBREL_COM1");
        // The duplicated descriptor shares its offset with the file, and the writes moved that to
        // the end.
        captured.seek(0);
        beforeApplication.output = captured.readAll();
        beforeApplication.com1 = unit.slavePath();
    }
    QCoreApplication application(argc, argv);
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_commandline.moc"
