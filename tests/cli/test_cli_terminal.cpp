// ombrel-cli at a terminal: with standard error on a pseudo-terminal it keeps one progress line,
// rewritten in place (a carriage return, the text, then the rest of the line erased), and ends
// it before a result or an error is printed; on a pipe it prints no progress at all.

#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "CliEndToEnd.h"
#include "support/PseudoTerminal.h"

namespace {

// Everything the terminal has been given until it stays quiet for a moment.
QByteArray readAll(int master)
{
    QByteArray bytes;
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 300) <= 0 || !(ready.revents & POLLIN))
            return bytes;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

QByteArray progress(const char *text)
{
    return "\r" + QByteArray(text) + "\033[K";
}

const QByteArray Settings = "calibration 12\nlock-delay 34\nrelock-after-stop yes\nalarm-1 70\n"
                            "alarm-2 80\nlock-speed 25\n";
const QByteArray SetUp = progress("Port Open 1") + progress("Trying to connect: poll 1 of 50") +
                         progress("Connected ") + progress("Downloading from remote");

} // namespace

class TestCliTerminal : public QObject
{
    Q_OBJECT

private slots:
    void progressLineAtATerminal_data();
    void progressLineAtATerminal();
};

void TestCliTerminal::progressLineAtATerminal_data()
{
    QTest::addColumn<QString>("errorTo");  // "terminal" or "pipe"
    QTest::addColumn<QString>("outputTo"); // "terminal" or "pipe"
    QTest::addColumn<QStringList>("unit"); // its options
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("shown"); // what the terminal was given
    QTest::addColumn<QByteArray>("piped"); // what the pipe was given

    const QStringList holding{"--settings", "12,34,1,70,80,25"};
    QTest::newRow("progress at the terminal, results to a pipe")
        << "terminal"
        << "pipe" << holding << 0 << SetUp + progress("Parameters downloaded") + "\n"
        << Settings;
    QTest::newRow("both at the terminal: the results on a line of their own")
        << "terminal"
        << "terminal" << holding << 0 << SetUp + progress("Parameters downloaded") + "\n" + Settings
        << QByteArray();
    QTest::newRow("an error on a line of its own")
        << "terminal"
        << "pipe" << QStringList{"--settings", "12,34,1,70,80,25", "--mute-after", "4"} << 1
        << SetUp + progress("Download incomplete, 3 of 6 received") + "\n" +
               "ombrel-cli: Download incomplete, 3 of 6 received: alarm-1, alarm-2, lock-speed "
               "did not arrive\n"
        << QByteArray();
    QTest::newRow("no progress on a pipe")
        << "pipe"
        << "terminal" << holding << 0 << Settings << QByteArray();
}

void TestCliTerminal::progressLineAtATerminal()
{
    QFETCH(QString, errorTo);
    QFETCH(QString, outputTo);
    QFETCH(QStringList, unit);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, piped);

    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    // The test keeps the terminal open too, so that nothing written is lost when the program
    // closes its side.
    const int held = ::open(QFile::encodeName(terminal.slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(held >= 0);
    UnitProcess unitProcess;
    QVERIFY(unitProcess.start(unit));
    CliProcess cli;
    if (errorTo == u"terminal")
        cli.process().setStandardErrorFile(terminal.slavePath(), QIODevice::Append);
    if (outputTo == u"terminal")
        cli.process().setStandardOutputFile(terminal.slavePath(), QIODevice::Append);
    const CliResult result = cli.run({"read"}, unitProcess.linkPath());
    const QByteArray atTerminal = readAll(terminal.masterDescriptor());
    ::close(held);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(atTerminal, shown);
    QCOMPARE((errorTo == u"pipe" ? result.err : result.out).toLocal8Bit(), piped);
}

QTEST_GUILESS_MAIN(TestCliTerminal)
#include "test_cli_terminal.moc"
