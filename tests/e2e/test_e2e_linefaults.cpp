// Faults on the line while an exchange runs, against the simulated unit: the unit closes the
// line (a cable pulled) or sends noise. Each time the program stays alive and idle, sends only
// what the user asked for, says what happened, keeps its memory, and works again with a
// healthy unit without being restarted.

#include <QTest>

#include "FaultRun.h"
#include "ProcessMemory.h"
#include "support/ButtonStates.h"
#include "WireBytes.h"

#include <csignal>

using namespace WireBytes;

// The pacing the unit expects, written out here rather than taken from the program.
constexpr int SetUpTickMs = 200; // ms between the set-up's ticks

namespace {

// What the user started when the fault came.
enum class Exchange
{
    SetUp,      // Set Up Remote
    Download,   // Get Parameters, once connected
    Upload,     // Send Parameters, once connected
    SpeedTicks, // Get Speed
};

// How the user tries to get the port back, once while the line is dead and once a healthy unit
// is on a new line behind COM1's path: Set Up Remote opens only the device that went away, so
// there the Ports window's OK follows.
enum class Reopen
{
    PortsWindowOk,
    SetUpRemote,
};

// The fields an upload sends, and the same as the bytes on the wire, flag included.
const QList<std::pair<const char *, const char *>> UploadFields = {{"Form1.CalbNo", "100"},
                                                                   {"Form1.LockDelay", "101"},
                                                                   {"Form1.Alarm1", "70"},
                                                                   {"Form1.Alarm2", "80"},
                                                                   {"Form1.LockSpeed", "45"}};
const QByteArray UploadBytes("de\0FP-", ParameterCount); // 100, 101, flag 0, 70, 80, 45

const QString LostStatus = QStringLiteral("Port 1 lost, check the cable");

QByteArray bytesFrom(const QList<LoggedByte> &log, bool fromPc)
{
    QByteArray bytes;
    for (const quint8 value : valuesOf(log, fromPc))
        bytes.append(static_cast<char>(value));
    return bytes;
}

// Empty when the PC sent that many polls (one or more when polls is -1) and then exactly the
// bytes after them; else what it sent.
QByteArray sentMiss(const QByteArray &sent, int polls, const QByteArray &after)
{
    const qsizetype pollCount = sent.size() - after.size();
    const bool countOk = polls >= 0 ? pollCount == polls : pollCount >= 1;
    if (countOk && sent.first(pollCount) == QByteArray(pollCount, char(Poll)) &&
        sent.endsWith(after))
        return QByteArray();
    return "the PC sent " + sent.toHex(' ');
}

bool fillUploadFields(ProgramProcess &program)
{
    for (const auto &[field, value] : UploadFields) {
        if (!program.setText(QLatin1String(field), QLatin1String(value)))
            return false;
    }
    return !program.isChecked(QStringLiteral("Form1.LockStopGo"));
}

const char *buttonOf(Exchange exchange)
{
    switch (exchange) {
    case Exchange::SetUp:
        return "Form1.Command1";
    case Exchange::Download:
        return "Form1.Command3";
    case Exchange::Upload:
        return "Form1.Command4";
    case Exchange::SpeedTicks:
        return "Form1.Command5";
    }
    return "";
}

// Waits until the speed ticks have run twice: the clock line, written by every tick, shows a
// second time.
bool waitForTwoSpeedTicks(ProgramProcess &program, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QString first;
    while (!deadline.hasExpired()) {
        const QString clock = program.text(QStringLiteral("Form1.RTC"));
        if (first.isEmpty())
            first = clock;
        else if (clock != first)
            return true;
        QTest::qWait(20);
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Exchange)
Q_DECLARE_METATYPE(Reopen)
Q_DECLARE_METATYPE(ControlStates)

class TestEndToEndLineFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultDuringExchange_data();
    void faultDuringExchange();
    void busyLineIsNoHangUp();
};

void TestEndToEndLineFaults::faultDuringExchange_data()
{
    QTest::addColumn<QStringList>("unitOptions");
    QTest::addColumn<Exchange>("exchange");
    QTest::addColumn<bool>("pullCable"); // the test ends the unit while the exchange runs
    QTest::addColumn<QString>("status");
    QTest::addColumn<ControlStates>("buttons");
    QTest::addColumn<int>("polls"); // polls sent before the exchange's other bytes; -1: 1 or more
    QTest::addColumn<QByteArray>("sentAfterPolls");
    QTest::addColumn<Reopen>("reopen");

    // --hang-up-after N: the unit closes the line on the Nth byte it receives. The speed ticks
    // send nothing, so there the test kills the unit instead, as an adapter yanked out.
    const ControlStates lost = Buttons::StartUp;
    QTest::newRow("line closes during set-up")
        << QStringList{"--hang-up-after", "1"} << Exchange::SetUp << false << LostStatus << lost
        << 1 << QByteArray() << Reopen::SetUpRemote;
    QTest::newRow("line closes during download")
        << QStringList{"--hang-up-after", "3"} << Exchange::Download << false << LostStatus << lost
        << 1 << QByteArray("R1") << Reopen::PortsWindowOk;
    QTest::newRow("line closes during upload")
        << QStringList{"--hang-up-after", "4"} << Exchange::Upload << false << LostStatus << lost
        << 1 << QByteArray("W") + UploadBytes.left(2) << Reopen::SetUpRemote;
    QTest::newRow("line closes during speed ticks")
        << QStringList{"--speed", "60"} << Exchange::SpeedTicks << true << LostStatus << lost << 0
        << QByteArray() << Reopen::PortsWindowOk;

    // A noise byte every 100 ms, two for each set-up or download tick. The protocol has no
    // checksums, so noise must not change what the PC sends; a download's first tick finds the
    // noise beside the setting and refuses the reading, acknowledging nothing.
    const QStringList noise = {"--noise-every", "100", "--speed", "off"};
    QTest::newRow("noise during set-up")
        << noise << Exchange::SetUp << false << QStringLiteral("Connected ") << Buttons::Connected
        << -1 << QByteArray() << Reopen::PortsWindowOk;
    QTest::newRow("noise during download")
        << noise << Exchange::Download << false
        << QStringLiteral("Download refused, noise on the line: read again") << Buttons::Connected
        << -1 << QByteArray("R") << Reopen::SetUpRemote;
    QTest::newRow("noise during upload")
        << noise << Exchange::Upload << false << QStringLiteral("Parameters sent")
        << Buttons::Connected << -1 << QByteArray("W") + UploadBytes << Reopen::PortsWindowOk;
    QTest::newRow("noise during speed ticks")
        << QStringList{"--noise-every", "100", "--speed", "60"} << Exchange::SpeedTicks << false
        << QStringLiteral("Receiving speed data 0") << Buttons::StartUp << 0 << QByteArray()
        << Reopen::SetUpRemote;
}

void TestEndToEndLineFaults::faultDuringExchange()
{
    QFETCH(QStringList, unitOptions);
    QFETCH(Exchange, exchange);
    QFETCH(bool, pullCable);
    QFETCH(QString, status);
    QFETCH(ControlStates, buttons);
    QFETCH(int, polls);
    QFETCH(QByteArray, sentAfterPolls);
    QFETCH(Reopen, reopen);

    FaultRun run;
    QVERIFY(run.startUnit(unitOptions));
    QVERIFY(run.startProgram());
    if (exchange == Exchange::Download || exchange == Exchange::Upload)
        QVERIFY(run.connect());
    if (exchange == Exchange::Upload)
        QVERIFY(fillUploadFields(run.program));

    const qint64 memoryBefore = residentKb(run.programId());
    QVERIFY(run.program.click(QLatin1String(buttonOf(exchange))));
    if (exchange == Exchange::SpeedTicks)
        QVERIFY(waitForTwoSpeedTicks(run.program, 5000)); // two ticks take bytes from the line
    if (pullCable) {
        QVERIFY(run.program.waitForText(QStringLiteral("Form1.Speeds"), QStringLiteral("60 mph")));
        run.unit().stop(SIGKILL);
    }

    // The status line says what happened, the buttons match it, and the program is idle.
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"), status, 15000));
    QVERIFY2(run.controlsMiss(buttons).isEmpty(), run.controlsMiss(buttons));
    const double cpu = run.cpuSecondsOver(400);
    QVERIFY2(cpu < 0.1, qPrintable(QStringLiteral("%1 s of CPU in 0.4 s").arg(cpu)));
    QVERIFY(run.programRunning());
    const qint64 memoryAfter = residentKb(run.programId());
    qInfo("resident memory %lld KiB before the fault, %lld KiB after", memoryBefore, memoryAfter);
    QVERIFY(stayedFlat(memoryBefore, memoryAfter, MemoryToleranceKb));
    const QByteArray sent = bytesFrom(run.unit().loggedBytes(), true);
    QVERIFY2(sentMiss(sent, polls, sentAfterPolls).isEmpty(),
             sentMiss(sent, polls, sentAfterPolls));

    // While the line is dead, the way back says so and starts nothing.
    QVERIFY(run.unplugUnit());
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"), LostStatus));
    if (reopen == Reopen::PortsWindowOk) {
        QVERIFY(run.pressPortsOk());
        QVERIFY(run.program.waitForText(QStringLiteral("Form3.Text2"),
                                        QStringLiteral("Could not open Port 1")));
    } else {
        QVERIFY(run.program.click(QStringLiteral("Form1.Command1")));
        QTest::qWait(3 * SetUpTickMs); // a set-up would have polled and said so by now
        QCOMPARE(run.program.text(QStringLiteral("Form1.Status")), LostStatus);
        QVERIFY2(run.controlsMiss(Buttons::StartUp).isEmpty(), run.controlsMiss(Buttons::StartUp));
    }

    // A healthy unit comes back on the same COM1: a new line behind COM1's path, so another
    // device, which Set Up Remote does not take for the one that went away.
    QVERIFY(run.startUnit());
    if (reopen == Reopen::SetUpRemote) {
        QVERIFY(run.program.click(QStringLiteral("Form1.Command1")));
        QVERIFY(run.program.waitForText(
            QStringLiteral("Form1.Status"),
            QStringLiteral("Port 1 is now another device: choose it in Options, Com Ports")));
        QTest::qWait(3 * SetUpTickMs); // a set-up would have polled by now
        QCOMPARE(bytesFrom(run.unit().loggedBytes(), true), QByteArray());
        QVERIFY2(run.controlsMiss(Buttons::StartUp).isEmpty(), run.controlsMiss(Buttons::StartUp));
    }
    QVERIFY(run.pressPortsOk());
    QVERIFY(run.program.waitForText(QStringLiteral("Form3.Text2"), QStringLiteral("Port Open 1")));
    // Reopening the port sends nothing: every exchange stopped when the line went.
    QTest::qWait(400);
    QCOMPARE(bytesFrom(run.unit().loggedBytes(), true), QByteArray());
    QVERIFY(run.connect());
    const QByteArray sentAgain = bytesFrom(run.unit().loggedBytes(), true);
    QVERIFY2(sentMiss(sentAgain, -1, QByteArray()).isEmpty(), sentMiss(sentAgain, -1, {}));
    QVERIFY(run.program.quit());
}

// A noise byte every millisecond while Get Speed is clicked again and again, each click clearing
// the receive buffer: the port now and then wakes up to nothing to read, which the serial port
// reports as a read error. The unit is still there, and the port must stay open.
void TestEndToEndLineFaults::busyLineIsNoHangUp()
{
    FaultRun run;
    QVERIFY(run.startUnit({"--noise-every", "1", "--speed", "off"}));
    QVERIFY(run.startProgram());
    // The remote control queues each click; the status is read once the click has been made.
    const QString receiving = QStringLiteral("Receiving speed data 0");
    for (int click = 0; click < 300; ++click) {
        QVERIFY(run.program.click(QStringLiteral("Form1.Command5")));
        QTest::qWait(5);
        QVERIFY2(run.program.waitForText(QStringLiteral("Form1.Status"), receiving),
                 qPrintable(run.program.text(QStringLiteral("Form1.Status"))));
    }
    // Past a hang-up check too, the port is open.
    QTest::qWait(700);
    QCOMPARE(run.program.text(QStringLiteral("Form1.Status")), receiving);
    QVERIFY(run.programRunning());
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndLineFaults)
#include "test_e2e_linefaults.moc"
