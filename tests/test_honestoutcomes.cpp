// What the console does when the unit's port is not there to talk to: a command on a port that is
// not open sends nothing and says so; a port that closes or fails mid-exchange stops everything
// and the status line says how far it got. Driven tick by tick on an in-memory line.

#include <QtTest>

#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/ConsoleRig.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;

namespace {

// Checks how the console reports a port that is closed, missing, pulled out or refusing writes,
// both before a command starts and in the middle of an exchange. A ConsoleRig holds the port
// owner, its in-memory lines, a recording view and the console; a test brings these to a state,
// calls the button and timer handlers by hand, then compares status text, bytes sent, timer
// intervals and messages. No test waits on the event loop, so the number of handler calls fixes
// how far an exchange has got. init() builds a fresh rig for each run, so nothing carries over.
enum class PortState
{
    ClosedByPortsChange, // the Ports window took COM2 and has not opened it
    NeverOpened,         // COM1 could not be opened at start-up
    Lost,                // the cable was pulled
};

// The console's buttons as table values, so that one test body can be crossed with the port
// states; click() turns a value back into a handler call.
enum class Command
{
    SetUpRemote,
    GetParameters,
    SendParameters,
    GetSpeed,
    Reset,
};

// A value without a case would fall through and click nothing, which the test would show only as
// an unchanged status, so a new Command needs its case here.
void click(UnitConsole &console, Command command)
{
    switch (command) {
    case Command::SetUpRemote:
        return console.Command1_Click();
    case Command::GetParameters:
        return console.Command3_Click();
    case Command::SendParameters:
        return console.Command4_Click();
    case Command::GetSpeed:
        return console.Command5_Click();
    case Command::Reset:
        return console.Command6_Click();
    }
}

// These tests take an interval of 0 to mean a stopped timer, so comparing the list with AllStopped
// catches one left running.
QList<int> intervals(const UnitConsole &console)
{
    return {console.Timer1.interval(), console.Timer2.interval(), console.Timer3.interval(),
            console.Timer4.interval()};
}

const QList<int> AllStopped{0, 0, 0, 0};

} // namespace

// Qt Test pairs a _data slot with the test of the same name and runs that test once per row, with
// init() and cleanup() around each run.
class HonestOutcomesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandOnPortThatIsNotOpen_data();
    void commandOnPortThatIsNotOpen();
    void portsChangeMidExchangeStopsEverything_data();
    void portsChangeMidExchangeStopsEverything();
    void portsChangeWhileIdleLeavesTheStatusAlone();
    void failedWriteMidUploadSaysHowFarItGot();
    void failedWriteMidDownloadOrSetUpStops_data();
    void failedWriteMidDownloadOrSetUpStops();
    void resetThatCannotBeSentShowsNoMessage();
    void resetReleaseThatCannotBeSentIsNotReportedAsSent();

private:
    // Index 0 is COM1, the port the exchanges run on. It goes through rig, so it may be called
    // only between init() and cleanup().
    MemoryLine &line() { return rig->ports.line(0); }
    void fillValidFields()
    {
        rig->view.fields = {QStringLiteral("120"), QStringLiteral("5"),  QString(),
                            QStringLiteral("70"),  QStringLiteral("80"), QStringLiteral("30")};
    }

    std::unique_ptr<ConsoleRig> rig;
};

void HonestOutcomesTest::init()
{
    rig = std::make_unique<ConsoleRig>();
}

void HonestOutcomesTest::cleanup()
{
    rig.reset();
}

// Crosses five commands with three port states, 15 rows. The expected text depends on the state
// alone: after choose(2) it names port 2, the number now chosen, although port 1 is the one that
// closed.
void HonestOutcomesTest::commandOnPortThatIsNotOpen_data()
{
    QTest::addColumn<PortState>("state");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("status");

    const QString com2 = QStringLiteral("Port 2 is not open: see Options, Com Ports");
    const QString com1 = QStringLiteral("Port 1 is not open: see Options, Com Ports");
    const QString lost = QStringLiteral("Port 1 lost, check the cable");
    const std::pair<const char *, Command> commands[] = {
        {"Set Up Remote", Command::SetUpRemote},
        {"Get Parameters", Command::GetParameters},
        {"Send Parameters", Command::SendParameters},
        {"Get Speed", Command::GetSpeed},
        {"Reset", Command::Reset}};
    for (const auto &[name, command] : commands) {
        QTest::addRow("closed by the Ports window, %s", name)
            << PortState::ClosedByPortsChange << command << com2;
        QTest::addRow("never opened, %s", name) << PortState::NeverOpened << command << com1;
        QTest::addRow("lost, %s", name) << PortState::Lost << command << lost;
    }
}

void HonestOutcomesTest::commandOnPortThatIsNotOpen()
{
    QFETCH(PortState, state);
    QFETCH(Command, command);
    QFETCH(QString, status);

    switch (state) {
    case PortState::ClosedByPortsChange:
        rig->port.choose(2);
        break;
    case PortState::NeverOpened:
        // Closing the port and removing its device makes the next open fail, and QVERIFY confirms
        // that it did; otherwise the row could run on an open port.
        rig->port.close();
        line().present = false;
        QVERIFY(!rig->port.openFirstPort().opened);
        break;
    case PortState::Lost:
        line().pull();
        break;
    }
    // Valid fields rule out an input message, so only the port can stop Send Parameters.
    fillValidFields();
    // The baselines are taken after the port state is set, so the checks below see only what the
    // click did. The placeholder status shows that the command wrote its own text.
    line().sent.clear();
    const ControlStates before = rig->view.states;
    rig->view.status = QStringLiteral("before");

    click(*rig->console, command);

    QCOMPARE(line().sent, QByteArray());
    // COM2 is checked too, because the Ports change has made it the chosen number.
    QCOMPARE(rig->ports.line(1).sent, QByteArray());
    QCOMPARE(rig->view.status, status);
    QVERIFY(rig->view.states == before);
    QCOMPARE(intervals(*rig->console), AllStopped);
    QCOMPARE(rig->view.messages, QStringList()); // no "will Reset", no input message
}

void HonestOutcomesTest::portsChangeMidExchangeStopsEverything_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QString>("status");

    QTest::newRow("download") << "download"
                              << "Download incomplete, 2 of 6 received: port 1 closed";
    QTest::newRow("upload") << "upload"
                            << "Upload incomplete, 3 of 6 sent: port 1 closed";
    QTest::newRow("set-up") << "set-up"
                            << "Set-up stopped: port 1 closed";
    QTest::newRow("speed ticks") << "speed"
                                 << "Speed display stopped: port 1 closed";
    QTest::newRow("connected, nothing running") << "connected"
                                                << "Disconnected: port 1 closed";
}

void HonestOutcomesTest::portsChangeMidExchangeStopsEverything()
{
    QFETCH(QString, exchange);
    QFETCH(QString, status);
    UnitConsole &console = *rig->console;

    // Set-up and speed start without connect(); the other rows connect first. The word "connected"
    // matches no later branch, so that row tests the bare connection.
    if (exchange == u"set-up") {
        console.Command1_Click();
        console.Timer2_Timer(); // a poll
        console.Timer2_Timer(); // no reply yet
    } else if (exchange == u"speed") {
        console.Command5_Click();
        console.Timer1_Timer();
    } else {
        rig->connect();
    }
    if (exchange == u"download") {
        console.Command3_Click();
        // Two bytes waiting and two ticks give the expected 2 of 6.
        line().receive("ab");
        console.Timer3_Timer();
        console.Timer3_Timer();
    } else if (exchange == u"upload") {
        fillValidFields();
        console.Command4_Click();
        // Three ticks give 3 of 6, although the third field is empty: an empty field still counts
        // as a step.
        for (int tick = 0; tick < 3; ++tick)
            console.Timer4_Timer();
    }
    // Taken before the port changes, so a stop that sent one more byte would be noticed.
    const QByteArray sentBefore = line().sent;

    rig->port.choose(2); // the user types 2 in the Ports window

    QCOMPARE(rig->view.status, status);
    QCOMPARE(intervals(console), AllStopped);
    QCOMPARE(console.mode(), ConsoleMode::Idle);
    QVERIFY(rig->view.states == controlStatesFor(ConsoleMode::Idle));
    QCOMPARE(line().sent, sentBefore);
    QVERIFY(!line().open);
}

// The first choose() closes an open port and the second finds none open; neither may write a
// status when there was no connection or exchange to interrupt.
void HonestOutcomesTest::portsChangeWhileIdleLeavesTheStatusAlone()
{
    rig->view.status = QString(); // the Com Ports menu item empties it
    rig->port.choose(2);
    rig->port.choose(3);
    QCOMPARE(rig->view.status, QString());
}

void HonestOutcomesTest::failedWriteMidUploadSaysHowFarItGot()
{
    rig->connect();
    fillValidFields();
    rig->console->Command4_Click();
    rig->console->Timer4_Timer();
    rig->console->Timer4_Timer();
    // Two values are out when writing stops. The third tick fails and is not counted, hence 2 of
    // 6.
    line().writable = false; // the adapter stops taking bytes
    rig->console->Timer4_Timer();

    QCOMPARE(rig->view.status,
             QStringLiteral("Upload incomplete, 2 of 6 sent: could not write to port 1"));
    QCOMPARE(intervals(*rig->console), AllStopped);
    QCOMPARE(rig->console->mode(), ConsoleMode::Idle);
    // The leading W is not part of the count: after it come 0x78 for 120 and 0x05 for 5.
    QCOMPARE(line().sent, QByteArray("W\x78\x05", 3));
}

void HonestOutcomesTest::failedWriteMidDownloadOrSetUpStops_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("status");
    QTest::newRow("download acknowledgement")
        << true << "Download incomplete, 1 of 6 received: could not write to port 1";
    QTest::newRow("set-up poll") << false << "Set-up stopped: could not write to port 1";
}

// Writing is cut off only after the click, so the exchange starts normally and the failure falls
// inside the timer handler. The download still counts 1, since the setting was taken before its
// acknowledgement failed.
void HonestOutcomesTest::failedWriteMidDownloadOrSetUpStops()
{
    QFETCH(bool, download);
    QFETCH(QString, status);
    if (download) {
        rig->connect();
        rig->console->Command3_Click();
        line().receive("x");
        line().writable = false;
        rig->console->Timer3_Timer(); // takes the setting, cannot acknowledge it
    } else {
        rig->console->Command1_Click();
        line().writable = false;
        rig->console->Timer2_Timer();
    }
    QCOMPARE(rig->view.status, status);
    QCOMPARE(intervals(*rig->console), AllStopped);
    QCOMPARE(rig->console->mode(), ConsoleMode::Idle);
}

void HonestOutcomesTest::resetThatCannotBeSentShowsNoMessage()
{
    rig->connect();
    line().writable = false;
    // The very first write of the reset fails here, so the message that would follow it must not
    // appear.
    rig->console->Command6_Click();
    QCOMPARE(rig->view.messages, QStringList());
    QCOMPARE(rig->view.status, QStringLiteral("Reset not sent: could not write to port 1"));
    QCOMPARE(rig->console->mode(), ConsoleMode::Idle);
}

void HonestOutcomesTest::resetReleaseThatCannotBeSentIsNotReportedAsSent()
{
    rig->connect();
    // The message comes between the two writes of a reset, so pulling the line from its callback
    // lets T out and makes the release fail.
    rig->view.onMessage = [this](const QString &) { line().pull(); };
    rig->console->Command6_Click();
    QCOMPARE(line().sent, QByteArray("T"));
    QCOMPARE(rig->view.status, QStringLiteral("Reset incomplete: could not write to port 1"));
}

QTEST_GUILESS_MAIN(HonestOutcomesTest)
#include "test_honestoutcomes.moc"
