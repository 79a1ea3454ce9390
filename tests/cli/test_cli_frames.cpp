// ombrel-cli's frames against the simulated unit. A transfer held up in its middle (the program
// stopped from outside, as a laptop that suspends) is abandoned rather than finished late, and
// says so with a failing exit; Ctrl-Z during a transfer stops the program only once the frame is
// out; and a unit that sends noise never has its settings printed or verified shifted.

#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "CliEndToEnd.h"

using namespace WireBytes;

namespace {

constexpr int HeldUpMs = 2000;

const QString UnitSettings = QStringLiteral("120,5,1,70,85,15");
const QString ReadOut = QStringLiteral("calibration 120\nlock-delay 5\nrelock-after-stop yes\n"
                                       "alarm-1 70\nalarm-2 85\nlock-speed 15\n");

qint64 processId(CliProcess &cli)
{
    return cli.process().processId();
}

// The bytes the PC sent, all of them.
qsizetype pcByteCount(const UnitProcess &unit)
{
    return valuesOf(unit.loggedBytes(), true).size();
}

} // namespace

class TestCliFrames : public QObject
{
    Q_OBJECT

private slots:
    void heldUpMidFrame_data();
    void heldUpMidFrame();
    void ctrlZWaitsForTheEndOfTheFrame_data();
    void ctrlZWaitsForTheEndOfTheFrame();
    void noisyLineNeverShowsShiftedSettings_data();
    void noisyLineNeverShowsShiftedSettings();
};

void TestCliFrames::heldUpMidFrame_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("error"); // a pattern for standard error

    QTest::newRow("write, after 'W' and one setting")
        << QStringList{"write", "87,1,yes,2,3,4"} << int(WriteParameters)
        << QStringLiteral("^ombrel-cli: Upload interrupted after [1-5] of 6: the unit may hold a "
                          "mix, send again\n$");
    QTest::newRow("read, after 'R' and one acknowledgement")
        << QStringList{"read"} << int(ReadParameters)
        << QStringLiteral("^ombrel-cli: Download interrupted after [2-5] of 6: the unit kept its "
                          "settings, read again\n$");
}

// Held up for 2 s, the program would send the rest late, and the unit, which gives a frame up
// after a second without a byte, would take the late bytes as a new frame of its own. The late
// byte is not sent: the unit keeps its settings, and the program says so and fails.
void TestCliFrames::heldUpMidFrame()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    QFETCH(QString, error);

    UnitProcess unit;
    QVERIFY(unit.start({"--settings", UnitSettings}));
    CliProcess cli;
    QVERIFY(cli.start(arguments, unit.linkPath()));
    QVERIFY(waitForFrameBytes(unit, quint8(request), 1, 15000));
    holdUp(processId(cli), HeldUpMs);
    const CliResult result = cli.finish(15000);

    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(QRegularExpression(error).match(result.err).hasMatch(), qPrintable(result.err));
    const QList<LoggedByte> log = unit.loggedBytes();
    const QByteArray late = frameGapMiss(log, quint8(request));
    QVERIFY2(late.isEmpty(), late);
    const QList<quint8> frame = valuesOf(fromFirst(log, quint8(request)), true);
    QVERIFY2(frame.size() < 1 + ParameterCount, qPrintable(QString::number(frame.size())));
    QCOMPARE(unit.outputLines().filter(QStringLiteral("settings ")),
             QStringList{QStringLiteral("settings ") + UnitSettings});

    if (arguments.constFirst() == u"write") {
        const QStringList history = cli.historyLines();
        QCOMPARE(history.size(), 1);
        const QJsonObject entry = historyEntry(history.constFirst());
        QCOMPARE(entry.value("exit").toInt(), 1);
        QVERIFY2(entry.value("outcome").toString().startsWith(u"Upload interrupted after "),
                 qPrintable(history.constFirst()));
        QVERIFY(!entry.contains("after"));
    }
}

void TestCliFrames::ctrlZWaitsForTheEndOfTheFrame_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("periodMs");
    QTest::addColumn<QString>("out");

    QTest::newRow("write") << QStringList{"write", "87,1,yes,2,3,4"} << int(WriteParameters)
                           << UploadTickMs
                           << QStringLiteral("verified: the unit on COM1 (%1) holds 87,1,yes,2,3,4 "
                                             "(it held 120,5,yes,70,85,15)\n");
    QTest::newRow("read") << QStringList{"read"} << int(ReadParameters) << DownloadTickMs
                          << ReadOut;
}

// Ctrl-Z right after the request: the frame goes on at its pace, the program stops once it is
// out and sends nothing more while stopped; continued, it finishes as if never stopped.
void TestCliFrames::ctrlZWaitsForTheEndOfTheFrame()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    QFETCH(int, periodMs);
    QFETCH(QString, out);

    UnitProcess unit;
    QVERIFY(unit.start({"--settings", UnitSettings}));
    CliProcess cli;
    QVERIFY(cli.start(arguments, unit.linkPath()));
    QVERIFY(waitForFrameBytes(unit, quint8(request), 1, 15000));
    const qint64 pid = processId(cli);
    ::kill(static_cast<pid_t>(pid), SIGTSTP);
    QTRY_VERIFY_WITH_TIMEOUT(isStopped(pid), 5000);

    // The whole frame, on time: the request and six settings, or 'R' and five acknowledgements.
    const int frameAfterRequest = request == WriteParameters ? ParameterCount : ParameterCount - 1;
    QVERIFY(waitForFrameBytes(unit, quint8(request), frameAfterRequest, 2000));
    const QList<LoggedByte> log = unit.loggedBytes();
    const QList<LoggedByte> frame = fromFirst(log, quint8(request));
    const QList<double> times = timesOf(frame, true);
    QCOMPARE(times.size(), 1 + frameAfterRequest);
    const QByteArray miss = scheduleFromBytesMiss(times, periodMs);
    QVERIFY2(miss.isEmpty(), miss);
    if (request == WriteParameters)
        QVERIFY(unit.waitForOutputLine(QStringLiteral("settings 87,1,1,2,3,4")));

    // Stopped, it sends nothing more (no read-back) and prints nothing.
    const qsizetype sentWhenStopped = pcByteCount(unit);
    QTest::qWait(800);
    QVERIFY(isStopped(pid));
    QCOMPARE(pcByteCount(unit), sentWhenStopped);
    QCOMPARE(cli.process().readAllStandardOutput(), QByteArray());

    ::kill(static_cast<pid_t>(pid), SIGCONT);
    const CliResult result = cli.finish(15000);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, out.contains(u"%1") ? out.arg(unit.linkPath()) : out);
}

void TestCliFrames::noisyLineNeverShowsShiftedSettings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("noiseEveryMs");
    QTest::addColumn<bool>("alwaysRefused"); // a noise byte must fall inside the download

    // A download takes from its request to its sixth read 1.2 s: noise every 700 ms (or less)
    // always falls inside it.
    QTest::newRow("read, noise every 150 ms") << QStringList{"read"} << 150 << true;
    QTest::newRow("read, noise every 700 ms") << QStringList{"read"} << 700 << true;
    QTest::newRow("read, noise every 2000 ms") << QStringList{"read"} << 2000 << false;
    QTest::newRow("read --json, noise every 700 ms")
        << QStringList{"read", "--json"} << 700 << true;
    QTest::newRow("write, noise every 700 ms")
        << QStringList{"write", "87,1,yes,2,3,4"} << 700 << true;
}

// Whatever the noise, a reading is either the unit's own six settings or refused with a failing
// exit; a write whose reading is refused is neither verified nor, when the reading before it was
// refused, sent at all.
void TestCliFrames::noisyLineNeverShowsShiftedSettings()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, noiseEveryMs);
    QFETCH(bool, alwaysRefused);

    UnitProcess unit;
    QVERIFY(unit.start({"--settings", UnitSettings, "--speed", "off", "--noise-every",
                        QString::number(noiseEveryMs)}));
    CliProcess cli;
    const CliResult result = cli.run(arguments, unit.linkPath());
    qInfo("exit %d: %s", result.exitCode, qPrintable(result.err.trimmed()));

    const bool refused = result.err.contains(u"Download refused, noise on the line: read again");
    if (alwaysRefused)
        QVERIFY2(refused, qPrintable(result.err));
    if (refused) {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QString());
    } else if (arguments.constFirst() == u"read") {
        QCOMPARE(result.exitCode, 0);
        if (arguments.contains(u"--json"))
            QVERIFY(result.out.contains(u"\"calibration\": 120"));
        else
            QCOMPARE(result.out, ReadOut);
    }
    if (arguments.constFirst() == u"write" && refused) {
        // The reading before the write was refused: nothing was written.
        QVERIFY2(result.err.startsWith(u"ombrel-cli: before writing: "), qPrintable(result.err));
        QVERIFY(!valuesOf(unit.loggedBytes(), true).contains(WriteParameters));
        QCOMPARE(unit.latestSettings(), UnitSettings);
    }
}

QTEST_GUILESS_MAIN(TestCliFrames)
#include "test_cli_frames.moc"
