// Set Up Remote, its polling ticks and Reset, driven tick by tick on an in-memory line.

#include <QtTest>

#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/ButtonStates.h"
#include "support/ConsoleRig.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;

// Drives the console by calling its click and timer handlers directly, so a test decides exactly
// when a tick happens and what has arrived before it. Bytes sent collect in an in-memory line,
// replies are put into it by hand, and a recording view keeps what would be shown. During set-up
// the ticks of timer 2 alternate between sending a poll and reading the reply, and a reply is
// acted on one tick after it is read; most tick counts below follow from that. A rig is built
// before a test and dropped after it, and tests that need a connected unit begin with the rig's
// connect().
class ConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controlStatesTable_data();
    void controlStatesTable();
    void pollsAndReadsAlternate();
    void connectedOnFirstPollActsOnThirdTick();
    void speedTickDuringSetUpLeavesTheReply();
    void givesUpAfterFiftyPolls();
    void secondSetUpAfterGiveUpReadsFirstAndGivesUpAgain();
    void secondClickMidSetUpRestartsTheCount();
    void resetSendsReleaseOnlyAfterOk();
    void resetStopsATransfer();
    void lostPortStopsExchangesAndSetUpReopensIt();
    void portIsOpenedAtTheUnitsLineSettings();

private:
    void tick2(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            console->Timer2_Timer();
    }
    // Returns a reference so that a test can also clear the record and count from there.
    QByteArray &sent() { return ports->line(0).sent; }

    std::unique_ptr<ConsoleRig> rig;
    // These three pointers look into the rig and own nothing; they are valid from init() until
    // cleanup() drops it.
    MemoryPorts *ports = nullptr;
    RecordingView *view = nullptr;
    UnitConsole *console = nullptr;
};

void ConnectionTest::init()
{
    rig = std::make_unique<ConsoleRig>();
    ports = &rig->ports;
    view = &rig->view;
    console = rig->console.get();
}

void ConnectionTest::cleanup()
{
    // Dropped here and not left to the next init(), where the new rig would be built before the
    // assignment released the old one.
    rig.reset();
}

void ConnectionTest::controlStatesTable_data()
{
    QTest::addColumn<ConsoleMode>("mode");
    QTest::addColumn<QList<bool>>("expected"); // set up, speed, get, send, reset, displays

    QTest::newRow("start-up") << ConsoleMode::Idle << QList<bool>{1, 1, 0, 0, 0, 1};
    // Set Up Remote stays enabled during a set-up, which is what lets a second click restart the
    // count.
    QTest::newRow("setting up") << ConsoleMode::SettingUp << QList<bool>{1, 0, 0, 0, 0, 0};
    QTest::newRow("connected") << ConsoleMode::Connected << QList<bool>{0, 0, 1, 1, 1, 0};
    QTest::newRow("downloading") << ConsoleMode::Downloading << QList<bool>{0, 0, 0, 0, 1, 0};
    QTest::newRow("uploading") << ConsoleMode::Uploading << QList<bool>{0, 0, 0, 0, 1, 0};
}

void ConnectionTest::controlStatesTable()
{
    QFETCH(ConsoleMode, mode);
    QFETCH(QList<bool>, expected);
    const ControlStates s = controlStatesFor(mode);
    // The outer parentheses keep the commas in the braces from being taken as separate macro
    // arguments.
    QCOMPARE((QList<bool>{s.setUpRemote, s.getSpeed, s.getParameters, s.sendParameters, s.reset,
                          s.speedDisplays}),
             expected);
}

void ConnectionTest::pollsAndReadsAlternate()
{
    console->Command1_Click();
    // A tick comes every 200 ms and a poll on every other tick, so polls are 400 ms apart.
    QCOMPARE(timerInterval(*console, 2), 200);
    QCOMPARE(view->states, Buttons::SettingUp);

    tick2();
    QCOMPARE(sent(), QByteArray("1"));
    QCOMPARE(view->status, QStringLiteral("Trying to connect"));
    QCOMPARE(rig->variables.AwaitingReply, True16);
    QCOMPARE(rig->variables.ConnectAttempts, 1);

    ports->line(0).receive("x"); // not the answer
    tick2();
    QCOMPARE(sent(), QByteArray("1"));
    // The wrong byte is stored and the wait for a reply ends, but the mode does not change, so the
    // third tick polls again.
    QCOMPARE(rig->variables.LastReply, 'x');
    QCOMPARE(rig->variables.AwaitingReply, False16);

    tick2(); // nothing came: the next read takes the empty code
    tick2();
    QCOMPARE(sent(), QByteArray("11"));
    QCOMPARE(rig->variables.LastReply, SioNoData);
    QCOMPARE(console->mode(), ConsoleMode::SettingUp);
}

void ConnectionTest::connectedOnFirstPollActsOnThirdTick()
{
    console->Command1_Click();
    tick2();
    ports->line(0).receive(QByteArray(1, char(Connected)));
    tick2();
    // The second tick has read the answer and merely stored it. The third finds it and connects
    // instead of polling, which is why a single '1' has been sent at the end.
    QCOMPARE(console->mode(), ConsoleMode::SettingUp);
    tick2();

    QCOMPARE(view->status, QStringLiteral("Connected "));
    QCOMPARE(timerInterval(*console, 2), 0);
    QCOMPARE(timerInterval(*console, 1), 1000); // speed ticks start, displays stay hidden
    QCOMPARE(view->states, Buttons::Connected);
    QVERIFY(!view->states.speedDisplays);
    QCOMPARE(sent(), QByteArray("1"));
}

void ConnectionTest::speedTickDuringSetUpLeavesTheReply()
{
    console->Command5_Click(); // Get Speed first
    console->Command1_Click();
    QCOMPARE(timerInterval(*console, 1), 1000); // the set-up leaves the speed ticks running
    tick2();
    ports->line(0).receive(QByteArray(1, char(Connected)));
    view->meterCalls.clear();
    console->Timer1_Timer(); // takes nothing: the 'C' is the set-up's
    QCOMPARE(view->speed, QStringLiteral("0 mph"));
    QCOMPARE(view->frequency, QStringLiteral("0 Hz"));
    QCOMPARE(view->meterCalls, (QStringList{QStringLiteral("clear"), QStringLiteral("level 0")}));
    QVERIFY(!view->clock.isEmpty());
    // A negative reading is the code for no data. Had the speed tick taken the 'C', the reading
    // would be 67 and the set-up would have lost its answer.
    QVERIFY(rig->variables.SpeedReading < 0);
    tick2(); // reads the 'C'
    tick2(); // so it connects
    QCOMPARE(sent(), QByteArray("1"));
    QCOMPARE(console->mode(), ConsoleMode::Connected);
    QCOMPARE(view->status, QStringLiteral("Connected "));
}

void ConnectionTest::givesUpAfterFiftyPolls()
{
    console->Command1_Click();
    // Polls fall on the odd ticks, so 98 ticks make 49 polls and 49 reads, and tick 99 sends the
    // 50th poll and gives up.
    tick2(98);
    QCOMPARE(timerInterval(*console, 2), 200);
    QCOMPARE(view->status, QStringLiteral("Trying to connect"));
    tick2(); // the 50th poll
    QCOMPARE(sent(), QByteArray(50, '1'));
    QCOMPARE(timerInterval(*console, 2), 0);
    QCOMPARE(view->status, QStringLiteral("Error connecting did you cycle power?"));
    // The last poll is never read, so the flag stays set and shapes the next set-up, as the
    // following test shows.
    QCOMPARE(rig->variables.AwaitingReply, True16);
    // Back as after start-up: the speed can be watched, the unit tried again.
    QCOMPARE(view->states, Buttons::StartUp);
    QCOMPARE(console->mode(), ConsoleMode::Idle);
}

void ConnectionTest::secondSetUpAfterGiveUpReadsFirstAndGivesUpAgain()
{
    console->Command1_Click();
    tick2(99);
    sent().clear();

    console->Command1_Click();
    tick2(); // the outstanding reply is read first
    QCOMPARE(sent(), QByteArray());
    // One tick went on the leftover read, so the full run takes 100 ticks this time: 1 read, then
    // 99 with the polls on the odd ones.
    tick2(99);
    QCOMPARE(sent(), QByteArray(50, '1'));
    QCOMPARE(timerInterval(*console, 2), 0);
    QCOMPARE(view->status, QStringLiteral("Error connecting did you cycle power?"));
}

void ConnectionTest::secondClickMidSetUpRestartsTheCount()
{
    console->Command1_Click();
    tick2(11); // six polls, the last one outstanding
    // Planted so that the click's reset to 0 can be told from a value that was there already.
    rig->variables.LastReply = 5;
    console->Command1_Click();
    QCOMPARE(rig->variables.LastReply, 0);
    QCOMPARE(rig->variables.ConnectAttempts, 0);
    // The click clears the reply and the count but not this flag, so the sixth poll's answer is
    // still read before a new poll goes out.
    QCOMPARE(rig->variables.AwaitingReply, True16);
    QCOMPARE(timerInterval(*console, 2), 200);
}

void ConnectionTest::resetSendsReleaseOnlyAfterOk()
{
    rig->connect();
    // A speed other than 0 and unread bytes are left behind on purpose, so that the checks at the
    // end can see both cleared.
    rig->variables.LastSpeed = 90;
    ports->line(0).receive("stale");

    QByteArray sentWhileOpen;
    QList<int> timersWhileOpen;
    // The callback runs while the message is up, before the click handler goes on, so it captures
    // what was done ahead of the user's OK: 'T' sent, '9' not yet.
    view->onMessage = [&](const QString &) {
        sentWhileOpen = sent();
        timersWhileOpen = {timerInterval(*console, 1), timerInterval(*console, 2),
                           timerInterval(*console, 3), timerInterval(*console, 4)};
    };
    console->Command6_Click();

    QCOMPARE(view->messages, QStringList{QStringLiteral("Tarrowin Remote unit will Reset")});
    QCOMPARE(sentWhileOpen, QByteArray("T"));
    // With all four timers stopped, no tick can put a byte between 'T' and '9' however long the
    // message stays open.
    QCOMPARE(timersWhileOpen, (QList<int>{0, 0, 0, 0}));
    QCOMPARE(sent(), QByteArray("T9"));
    QCOMPARE(view->status, QStringLiteral("Reset sent to remote 0"));
    QCOMPARE(view->states, Buttons::StartUp);
    QCOMPARE(view->speed, QStringLiteral("0 mph"));
    QCOMPARE(view->frequency, QStringLiteral("0 Hz"));
    QCOMPARE(view->meterCalls.last(), QStringLiteral("clear"));
    QCOMPARE(rig->variables.LastSpeed, 0);
    QCOMPARE(SioGetc(0), SioNoData); // the receive buffer was cleared
}

void ConnectionTest::resetStopsATransfer()
{
    rig->connect();
    console->Command3_Click();
    console->Timer3_Timer();
    console->Timer3_Timer();
    console->Command6_Click();
    QCOMPARE(timerInterval(*console, 3), 0);
    // Two ticks took the step to 2, and Reset leaves it there; stopping the timer is what ends the
    // transfer.
    QCOMPARE(rig->variables.TransferStep, 2);
    QCOMPARE(console->mode(), ConsoleMode::Idle);
}

void ConnectionTest::lostPortStopsExchangesAndSetUpReopensIt()
{
    rig->connect();
    console->Command3_Click();
    console->Timer3_Timer();

    // The loss is handled at once, with no tick needed: the checks below follow directly.
    ports->line(0).pull();
    QCOMPARE(view->status, QStringLiteral("Port 1 lost, check the cable"));
    QCOMPARE(console->mode(), ConsoleMode::Idle);
    for (int timer = 1; timer <= 4; ++timer)
        QCOMPARE(timerInterval(*console, timer), 0);
    QCOMPARE(SioPutc(0, Poll), SioPortNotOpen);

    // Cleared so that the same text, seen again, must come from this click and not from the pull.
    view->status.clear();
    console->Command1_Click(); // still unplugged: says so and starts nothing
    QCOMPARE(view->status, QStringLiteral("Port 1 lost, check the cable"));
    QCOMPARE(console->mode(), ConsoleMode::Idle);
    QCOMPARE(timerInterval(*console, 2), 0);
    // Still the one open from the start: the failed attempt does not count, and the port stays
    // marked as lost.
    QCOMPARE(ports->line(0).opens, 1);
    QVERIFY(SioPortLost(0));

    ports->line(0).present = true; // plugged back in
    ports->line(0).sent.clear();
    console->Command1_Click();
    QCOMPARE(ports->line(0).opens, 2);
    QVERIFY(!SioPortLost(0));
    // One tick to poll and one to read, so a single '1' shows that the reopened port carries a
    // fresh set-up.
    tick2(2);
    QCOMPARE(ports->line(0).sent, QByteArray("1"));
}

void ConnectionTest::portIsOpenedAtTheUnitsLineSettings()
{
    // 9600 baud, no parity (0), one stop bit (0), 8 data bits: as the port was opened for the
    // console, and again when a command reopens a port that came back after a pulled cable.
    MemoryLine &line = ports->line(0);
    const QList<qint32> unitLine{9600, 0, 0, 8};
    QCOMPARE((QList<qint32>{line.baud, line.parity, line.stopBits, line.dataBits}), unitLine);

    line.pull();
    // Overwritten with -1 so that the values of the first opening cannot pass for those of the
    // second.
    line.baud = line.parity = line.stopBits = line.dataBits = -1;
    line.present = true;
    console->Command5_Click(); // Get Speed reopens the lost port
    QCOMPARE(line.opens, 2);
    QCOMPARE((QList<qint32>{line.baud, line.parity, line.stopBits, line.dataBits}), unitLine);
}

// No window system is needed, since the recording view stands in for the window.
QTEST_GUILESS_MAIN(ConnectionTest)
#include "test_connection.moc"
