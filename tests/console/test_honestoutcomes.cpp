// What the console does when the unit's port is not there to talk to: a command on a port that is
// not open sends nothing and says so; a port that closes or fails mid-exchange stops everything
// and the status line says how far it got. Driven tick by tick on an in-memory line.

#include <QtTest>

#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/ButtonStates.h"
#include "support/ConsoleRig.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;

namespace {

// Three ways to have no usable port. The first two are told apart by the number in the status
// line, port 2 or port 1, and the last has a text of its own.
enum class PortState
{
    ClosedByPortsChange, // the Ports window took COM2 and has not opened it
    NeverOpened,         // COM1 could not be opened at start-up
    Lost,                // the cable was pulled
};

enum class Command
{
    SetUpRemote,
    GetParameters,
    SendParameters,
    GetSpeed,
    Reset,
};

// Goes through the buttons' own click handlers, so Send Parameters also reads and checks the
// fields, unlike a direct call of startUpload.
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

// In timer order: speed display, set-up, download, upload. Put in one list so that a single
// comparison covers the four, and a failure shows which one still runs.
QList<int> intervals(const UnitConsole &console)
{
    return {timerInterval(console, 1), timerInterval(console, 2), timerInterval(console, 3),
            timerInterval(console, 4)};
}

const QList<int> AllStopped{0, 0, 0, 0};

} // namespace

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
    void failedWriteMidExchangeStops_data();
    void failedWriteMidExchangeStops();
    void deviceThatSendsNothingIsNeverSaidToHaveSent_data();
    void deviceThatSendsNothingIsNeverSaidToHaveSent();
    void lastByteIsWaitedFor_data();
    void lastByteIsWaitedFor();
    void failureWhileTheLastByteIsWaitedFor_data();
    void failureWhileTheLastByteIsWaitedFor();
    void resetThatCannotBeSentShowsNoMessage();
    void resetReleaseThatCannotBeSentIsNotReportedAsSent();

private:
    MemoryLine &line() { return rig->ports.line(0); }
    void fillValidFields()
    {
        // The third setting is the flag, which has no text here and goes out as 0. The others are
        // values Send Parameters accepts, so an upload that fails does so because of the port and
        // not the input.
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
    // Five commands in three port states make 15 rows. The expected text depends on the state
    // alone, so each command must report the same problem in the same words.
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
        // Takes the new number without opening it. From here on the console has to speak of port
        // 2, and neither line may receive a byte.
        rig->port.choose(2);
        break;
    case PortState::NeverOpened:
        // The rig starts with port 1 open, so a failed start is staged: close it, take the device
        // away, then try to open it. The device must be gone before the attempt, or the port would
        // simply open.
        rig->port.close();
        line().present = false;
        QVERIFY(!rig->port.openFirstPort().opened);
        break;
    case PortState::Lost:
        line().pull();
        break;
    }
    // Valid fields keep Send Parameters from stopping at an input message before it gets to the
    // port.
    fillValidFields();
    // Done after the port has been put in its state, so that what the checks below find comes from
    // the click alone.
    line().sent.clear();
    const ControlStates before = rig->view.states;
    // A marker: had the command left the status line untouched, the comparison would show
    // "before".
    rig->view.status = QStringLiteral("before");

    click(*rig->console, command);

    QCOMPARE(line().sent, QByteArray());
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
    // A set-up that gave up left the window as after start-up: the status line keeps its text.
    QTest::newRow("set-up given up") << "given up"
                                     << "Error connecting did you cycle power?";
    QTest::newRow("speed ticks after a set-up that gave up")
        << "given up, speed"
        << "Speed display stopped: port 1 closed";
}

void HonestOutcomesTest::portsChangeMidExchangeStopsEverything()
{
    QFETCH(QString, exchange);
    QFETCH(QString, status);
    UnitConsole &console = *rig->console;

    if (exchange == u"set-up") {
        console.Command1_Click();
        console.Timer2_Timer(); // a poll
        console.Timer2_Timer(); // no reply yet
    } else if (exchange.startsWith(u"given up")) {
        if (exchange.endsWith(u"speed"))
            console.Command5_Click();
        console.Command1_Click();
        for (int tick = 0; tick < 2 * UnitConsole::MaxConnectAttempts - 1; ++tick)
            console.Timer2_Timer();
        QCOMPARE(rig->view.status, QStringLiteral("Error connecting did you cycle power?"));
        QCOMPARE(timerInterval(console, 2), 0);
    } else if (exchange == u"speed") {
        console.Command5_Click();
        console.Timer1_Timer();
    } else {
        rig->connect();
    }
    if (exchange == u"download") {
        console.Command3_Click();
        for (const char *setting : {"a", "b"}) { // the unit sends one a tick
            line().receive(setting);
            console.Timer3_Timer();
        }
    } else if (exchange == u"upload") {
        fillValidFields();
        console.Command4_Click();
        for (int tick = 0; tick < 3; ++tick)
            console.Timer4_Timer();
    }
    const QByteArray sentBefore = line().sent;

    rig->port.choose(2); // the user types 2 in the Ports window

    QCOMPARE(rig->view.status, status);
    QCOMPARE(intervals(console), AllStopped);
    QCOMPARE(console.mode(), ConsoleMode::Idle);
    QVERIFY(rig->view.states == Buttons::StartUp);
    QCOMPARE(line().sent, sentBefore);
    QVERIFY(!line().open);
}

void HonestOutcomesTest::portsChangeWhileIdleLeavesTheStatusAlone()
{
    rig->view.status = QString(); // the Com Ports menu item empties it
    // The first choice closes an open port, the second changes the number of one already closed.
    // Neither may write to the status line, since no command has been used yet.
    rig->port.choose(2);
    rig->port.choose(3);
    QCOMPARE(rig->view.status, QString());
}

void HonestOutcomesTest::failedWriteMidExchangeStops_data()
{
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<bool>("taken"); // the device takes the byte and fails to send it later
    QTest::addColumn<QString>("status");

    // Three exchanges, each failing in two ways, make six rows. The status text is the same for
    // both ways; only the tick on which it appears differs.
    for (const bool taken : {false, true}) {
        const char *how = taken ? "taken, then failed" : "refused";
        QTest::addRow("upload setting, %s", how)
            << "upload" << taken << "Upload incomplete, 2 of 6 sent: could not write to port 1";
        QTest::addRow("download acknowledgement, %s", how)
            << "download" << taken
            << "Download incomplete, 1 of 6 received: could not write to port 1";
        QTest::addRow("set-up poll, %s", how)
            << "set-up" << taken << "Set-up stopped: could not write to port 1";
    }
}

// A byte the device refuses stops the exchange at once; one it takes and then fails to send
// stops it at the exchange's next tick, before anything more is sent or taken.
void HonestOutcomesTest::failedWriteMidExchangeStops()
{
    QFETCH(QString, exchange);
    QFETCH(bool, taken);
    QFETCH(QString, status);
    UnitConsole &console = *rig->console;
    // Called at a different point in each exchange, just before the write that is meant to fail,
    // so what was sent earlier still counts.
    const auto writesFail = [&] {
        if (taken)
            line().failsTakenWrites = true;
        else
            line().writable = false;
    };
    // What the event loop does between two ticks: the device reports what became of its bytes.
    const auto betweenTicks = [] { QCoreApplication::processEvents(); };

    QByteArray reachedBefore;
    if (exchange == u"upload") {
        rig->connect();
        fillValidFields();
        console.Command4_Click();
        console.Timer4_Timer();
        console.Timer4_Timer();
        // The click sent "W" and two ticks sent 120 and 5, that is 0x78 and 0x05. Nothing may be
        // added to these three bytes from here on.
        reachedBefore = line().sent;
        writesFail(); // the adapter stops sending
        console.Timer4_Timer();
        betweenTicks();
        // A refused byte has already ended the upload on the tick above. For a byte that was
        // taken, the console learns of the failure only between ticks, so one more tick is needed
        // for it to act.
        if (taken)
            console.Timer4_Timer();
        QCOMPARE(reachedBefore, QByteArray("W\x78\x05", 3));
    } else if (exchange == u"download") {
        rig->connect();
        console.Command3_Click();
        line().receive("x");
        writesFail();
        reachedBefore = line().sent;
        console.Timer3_Timer(); // takes the setting; its acknowledgement does not go
        betweenTicks();
        if (taken) {
            // A second byte is waiting when the console finds out about the failure. Reading it
            // back from the port afterwards proves that the tick stopped the download before
            // taking another setting.
            line().receive("y");
            console.Timer3_Timer();
            QCOMPARE(SioGetc(0), qint32('y')); // the stopped download took no more
        }
    } else {
        console.Command1_Click();
        writesFail();
        reachedBefore = line().sent;
        // This tick writes the first poll, the byte that fails; no reply is ever put on the line.
        console.Timer2_Timer();
        betweenTicks();
        if (taken)
            console.Timer2_Timer();
    }
    QCOMPARE(rig->view.status, status);
    QCOMPARE(intervals(*rig->console), AllStopped);
    QCOMPARE(rig->console->mode(), ConsoleMode::Idle);
    QCOMPARE(line().sent, reachedBefore);
}

void HonestOutcomesTest::deviceThatSendsNothingIsNeverSaidToHaveSent_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("failing"); // failing: it says so; otherwise it keeps the bytes
    QTest::addColumn<QString>("status");

    QTest::newRow("Send Parameters, every write fails")
        << "send" << true << "Upload incomplete, 0 of 6 sent: could not write to port 1";
    QTest::newRow("Send Parameters, bytes never leave")
        << "send" << false << "Upload incomplete, 0 of 6 sent: could not write to port 1";
    QTest::newRow("Reset, every write fails")
        << "reset" << true << "Reset not sent: could not write to port 1";
    QTest::newRow("Reset, bytes never leave")
        << "reset" << false << "Reset not sent: could not write to port 1";
}

// The port opens and takes every byte, but none reaches the line: no "Parameters sent", no
// "Reset sent to remote".
void HonestOutcomesTest::deviceThatSendsNothingIsNeverSaidToHaveSent()
{
    QFETCH(QString, command);
    QFETCH(bool, failing);
    QFETCH(QString, status);
    UnitConsole &console = *rig->console;
    rig->connect();
    // Set after the connection is made, which needs a working line. One device reports that its
    // writes failed, the other keeps the bytes and reports nothing, so the console has to notice
    // by itself that they do not leave.
    if (failing)
        line().failsTakenWrites = true;
    else
        line().holdWrites = true;

    if (command == u"send") {
        fillValidFields();
        console.Command4_Click();
        // Runs until the upload's timer stops, with a limit of 10 ticks so that an upload that
        // never ends fails the checks below and does not hang the test.
        for (int tick = 0; tick < 10 && timerInterval(console, 4) != 0; ++tick) {
            QCoreApplication::processEvents();
            console.Timer4_Timer();
        }
    } else {
        // Events are handled while the message is up, which gives the device the chance to report
        // the failed "T" before the reset goes on to its second byte.
        rig->view.onMessage = [](const QString &) { QCoreApplication::processEvents(); };
        console.Command6_Click();
        // The device took the "T", so the message does appear here; a "T" refused at once shows
        // none, see resetThatCannotBeSentShowsNoMessage.
        QCOMPARE(rig->view.messages,
                 QStringList{QStringLiteral("Tarrowin Remote unit will Reset")});
    }
    QCOMPARE(rig->view.status, status);
    QCOMPARE(line().sent, QByteArray());
    QCOMPARE(intervals(console), AllStopped);
    QCOMPARE(console.mode(), ConsoleMode::Idle);
    if (command == u"reset") // '9' never follows a 'T' that did not go
        QVERIFY(!line().queued.contains('9'));
}

void HonestOutcomesTest::lastByteIsWaitedFor_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("Send Parameters") << false;
    QTest::newRow("Reset") << true;
}

// A device that hands its bytes over later: the exchange says it sent them once they are over,
// not before.
void HonestOutcomesTest::lastByteIsWaitedFor()
{
    QFETCH(bool, reset);
    UnitConsole &console = *rig->console;
    rig->connect();
    // Bytes now stay with the device until completeWrites hands them over, so the test decides
    // which of them reach the line.
    line().holdWrites = true;
    QString statusBeforeHandOver;
    if (reset) {
        // Hands over the "T" while the message is up. Nothing does the same for "9", so the reset
        // may only call itself incomplete.
        rig->view.onMessage = [this](const QString &) { line().completeWrites(); };
        console.Command6_Click(); // '9' stays with the device
        statusBeforeHandOver = rig->view.status;
        QCOMPARE(line().sent, QByteArray("T"));
        QCOMPARE(statusBeforeHandOver,
                 QStringLiteral("Reset incomplete: could not write to port 1"));
    } else {
        fillValidFields();
        console.Command4_Click();
        // Each round first hands over what was written before: "W" in the first, then the settings
        // one by one. After five rounds the fifth setting is written but still with the device,
        // and the call below the loop hands it over.
        for (int tick = 0; tick < 5; ++tick) {
            line().completeWrites();
            console.Timer4_Timer();
        }
        line().completeWrites();
        console.Timer4_Timer(); // the last setting stays with the device
        // "W", then 120, 5, 0, 70 and 80; the sixth setting, 30, is missing. The length is given
        // because the array holds a zero byte, at which a plain string would end.
        QCOMPARE(line().sent, QByteArray("W\x78\x05\x00\x46\x50", 6));
        QCOMPARE(rig->view.status,
                 QStringLiteral("Upload incomplete, 5 of 6 sent: could not write to port 1"));
    }
}

void HonestOutcomesTest::failureWhileTheLastByteIsWaitedFor_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QByteArray>("reached");
    QTest::addColumn<QString>("status");
    QTest::newRow("Send Parameters") << false << QByteArray("W\x78\x05\x00\x46\x50", 6)
                                     << "Upload incomplete, 5 of 6 sent: could not write to port 1";
    QTest::newRow("Reset") << true << QByteArray("T")
                           << "Reset incomplete: could not write to port 1";
}

// The device reports a failed write while the exchange's last byte is waited for, and then says
// the wait went well: the failure counts, and nothing is said to have been sent.
void HonestOutcomesTest::failureWhileTheLastByteIsWaitedFor()
{
    QFETCH(bool, reset);
    QFETCH(QByteArray, reached);
    QFETCH(QString, status);
    UnitConsole &console = *rig->console;
    rig->connect();
    if (reset) {
        rig->view.onMessage = [this](const QString &) { line().failsWhileWaited = true; };
        console.Command6_Click(); // 'T' went before the message; '9' fails while waited for
    } else {
        fillValidFields();
        console.Command4_Click();
        for (int tick = 0; tick < 5; ++tick)
            console.Timer4_Timer();
        line().failsWhileWaited = true;
        console.Timer4_Timer(); // the last setting fails while it is waited for
    }
    QCOMPARE(line().sent, reached);
    QCOMPARE(rig->view.status, status);
    QVERIFY(!rig->view.status.contains(QStringLiteral("sent to remote")));
    QCOMPARE(intervals(console), AllStopped);
}

void HonestOutcomesTest::resetThatCannotBeSentShowsNoMessage()
{
    rig->connect();
    // Refuses the very first byte, so the user must not be told of a reset that never started.
    line().writable = false;
    rig->console->Command6_Click();
    QCOMPARE(rig->view.messages, QStringList());
    QCOMPARE(rig->view.status, QStringLiteral("Reset not sent: could not write to port 1"));
    QCOMPARE(rig->console->mode(), ConsoleMode::Idle);
}

void HonestOutcomesTest::resetReleaseThatCannotBeSentIsNotReportedAsSent()
{
    rig->connect();
    // The cable goes while the message is up, after "T" and before "9". The status line then tells
    // of the unfinished reset and not of the lost port, because the unit has received only half of
    // the command.
    rig->view.onMessage = [this](const QString &) { line().pull(); };
    rig->console->Command6_Click();
    QCOMPARE(line().sent, QByteArray("T"));
    QCOMPARE(rig->view.status, QStringLiteral("Reset incomplete: could not write to port 1"));
}

// A core application is enough, as no window is shown. It also provides the event handling that
// processEvents relies on in the tests above.
QTEST_GUILESS_MAIN(HonestOutcomesTest)
#include "test_honestoutcomes.moc"
