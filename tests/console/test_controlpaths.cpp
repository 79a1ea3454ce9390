// Paths every fitter walks, driven tick by tick on an in-memory line: a set-up started while the
// speed is shown, a set-up that gives up, and the setting fields while an upload runs.

#include <QtTest>

#include <functional>

#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/ButtonStates.h"
#include "support/ConsoleRig.h"

using namespace UnitProtocol;

using Scenario = std::function<void(ConsoleRig &)>;
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(ControlStates)

class ControlPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void speedTicksLeaveTheLineToTheSetUp_data();
    void speedTicksLeaveTheLineToTheSetUp();
    void giveUpLeavesTheWindowAsAfterStartUp();
    void fieldsTakeNoEditsDuringAnUpload_data();
    void fieldsTakeNoEditsDuringAnUpload();
    void fieldsTakeEditsInEveryOtherState_data();
    void fieldsTakeEditsInEveryOtherState();

private:
    UnitConsole &console() { return *rig->console; }
    MemoryLine &line() { return rig->line(); }
    void tick2(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            console().Timer2_Timer();
    }
    void fillValidFields()
    {
        rig->view.fields = {QStringLiteral("120"), QStringLiteral("5"),  QString(),
                            QStringLiteral("70"),  QStringLiteral("80"), QStringLiteral("30")};
    }

    std::unique_ptr<ConsoleRig> rig;
};

void ControlPathsTest::init()
{
    rig = std::make_unique<ConsoleRig>();
}

void ControlPathsTest::cleanup()
{
    rig.reset();
}

void ControlPathsTest::speedTicksLeaveTheLineToTheSetUp_data()
{
    QTest::addColumn<QByteArray>("unitAnswers"); // what arrives after each poll, 'C' or nothing
    QTest::addColumn<ConsoleMode>("modeAfter");
    QTest::addColumn<QString>("statusAfter");

    QTest::newRow("the first poll answered")
        << QByteArray("C") << ConsoleMode::Connected << "Connected ";
    QTest::newRow("the third poll answered")
        << QByteArray("xxC") << ConsoleMode::Connected << "Connected ";
    QTest::newRow("no poll answered")
        << QByteArray(UnitConsole::MaxConnectAttempts, 'x') << ConsoleMode::Idle
        << "Error connecting did you cycle power?";
}

// Get Speed, then Set Up Remote: a speed tick between a poll and the set-up's read leaves the
// unit's reply waiting for the read, and shows what a tick with nothing waiting shows. Once the
// set-up has ended, the speed ticks take the unit's bytes again.
void ControlPathsTest::speedTicksLeaveTheLineToTheSetUp()
{
    QFETCH(QByteArray, unitAnswers);
    QFETCH(ConsoleMode, modeAfter);
    QFETCH(QString, statusAfter);
    RecordingView &view = rig->view;

    console().Command5_Click();
    line().receive(QByteArray(1, char(40)));
    console().Timer1_Timer();
    QCOMPARE(view.speed, QStringLiteral("40 mph"));

    console().Command1_Click();
    for (const char answer : unitAnswers) {
        tick2(); // the poll
        if (answer != 'x')
            line().receive(QByteArray(1, answer));
        view.meterCalls.clear();
        view.clock.clear();
        console().Timer1_Timer(); // before the set-up reads
        QCOMPARE(view.speed, QStringLiteral("40 mph"));
        QCOMPARE(view.frequency, QStringLiteral("88 Hz"));
        QCOMPARE(view.meterCalls,
                 (QStringList{QStringLiteral("clear"), QStringLiteral("level 29")}));
        QVERIFY(!view.clock.isEmpty());
        QCOMPARE(rig->variables.SpeedReading, qint16(SioNoData));
        if (console().mode() != ConsoleMode::SettingUp)
            break; // the 50th poll: the set-up gave up
        tick2();   // the read
    }
    if (modeAfter == ConsoleMode::Connected)
        tick2(); // acts on the 'C'
    QCOMPARE(console().mode(), modeAfter);
    QCOMPARE(view.status, statusAfter);
    QCOMPARE(line().sent, QByteArray(unitAnswers.size(), char(Poll)));
    QCOMPARE(timerInterval(console(), 1), 1000);

    line().receive(QByteArray(1, char(60)));
    console().Timer1_Timer();
    QCOMPARE(rig->variables.SpeedReading, qint16(60));
    QCOMPARE(view.speed, QStringLiteral("60 mph"));
    QCOMPARE(view.frequency, QStringLiteral("132 Hz"));
}

// After the 50th unanswered poll the window is back as after start-up, so the speed can be
// watched and a new set-up started; Reset stays off, for nothing is connected.
void ControlPathsTest::giveUpLeavesTheWindowAsAfterStartUp()
{
    RecordingView &view = rig->view;
    console().Command1_Click();
    QCOMPARE(view.states, Buttons::SettingUp);
    tick2(2 * UnitConsole::MaxConnectAttempts - 1);
    QCOMPARE(timerInterval(console(), 2), 0);
    QCOMPARE(view.status, QStringLiteral("Error connecting did you cycle power?"));
    QCOMPARE(view.states, Buttons::StartUp);
    QVERIFY(view.states.speedDisplays);

    line().receive(QByteArray(1, char(60)));
    console().Command5_Click(); // clears the byte that came before it
    QCOMPARE(view.status, QStringLiteral("Receiving speed data 0"));
    QCOMPARE(timerInterval(console(), 1), 1000);
    line().receive(QByteArray(1, char(25)));
    console().Timer1_Timer();
    QCOMPARE(view.speed, QStringLiteral("25 mph"));
    QCOMPARE(view.frequency, QStringLiteral("55 Hz"));
    QCOMPARE(view.states, Buttons::StartUp);
}

void ControlPathsTest::fieldsTakeNoEditsDuringAnUpload_data()
{
    QTest::addColumn<Scenario>("ending");
    QTest::addColumn<QString>("status");
    QTest::addColumn<ControlStates>("statesAfter");

    QTest::newRow("all six sent") << Scenario([](ConsoleRig &rig) {
        for (int tick = 0; tick < 3; ++tick)
            rig.console->Timer4_Timer();
    }) << "Parameters sent" << Buttons::Connected;
    QTest::newRow("Reset") << Scenario([](ConsoleRig &rig) { rig.console->Command6_Click(); })
                           << "Reset sent to remote 0" << Buttons::StartUp;
    QTest::newRow("another port chosen")
        << Scenario([](ConsoleRig &rig) { rig.port.choose(2); })
        << "Upload incomplete, 3 of 6 sent: port 1 closed" << Buttons::StartUp;
    QTest::newRow("cable pulled") << Scenario([](ConsoleRig &rig) { rig.line().pull(); })
                                  << "Port 1 lost, check the cable" << Buttons::StartUp;
    QTest::newRow("a setting not written") << Scenario([](ConsoleRig &rig) {
        rig.line().writable = false;
        rig.console->Timer4_Timer();
    }) << "Upload incomplete, 3 of 6 sent: could not write to port 1"
                                           << Buttons::StartUp;
}

// The fields an upload sends are taken at the click: while it runs they take no edits, and
// they take them again however it ends.
void ControlPathsTest::fieldsTakeNoEditsDuringAnUpload()
{
    QFETCH(Scenario, ending);
    QFETCH(QString, status);
    QFETCH(ControlStates, statesAfter);
    RecordingView &view = rig->view;

    rig->connect();
    fillValidFields();
    QVERIFY(view.states.settingFields);
    console().Command4_Click();
    QCOMPARE(view.states, Buttons::Uploading);
    QVERIFY(!view.states.settingFields);
    for (int tick = 0; tick < 3; ++tick) {
        console().Timer4_Timer();
        QVERIFY(!view.states.settingFields);
    }

    ending(*rig);
    QCOMPARE(view.status, status);
    QCOMPARE(view.states, statesAfter);
    QVERIFY(view.states.settingFields);
}

void ControlPathsTest::fieldsTakeEditsInEveryOtherState_data()
{
    QTest::addColumn<ConsoleMode>("mode");
    QTest::newRow("start-up") << ConsoleMode::Idle;
    QTest::newRow("setting up") << ConsoleMode::SettingUp;
    QTest::newRow("connected") << ConsoleMode::Connected;
    QTest::newRow("downloading") << ConsoleMode::Downloading;
}

void ControlPathsTest::fieldsTakeEditsInEveryOtherState()
{
    QFETCH(ConsoleMode, mode);
    QVERIFY(controlStatesFor(mode).settingFields);
    QVERIFY(!controlStatesFor(ConsoleMode::Uploading).settingFields);
}

QTEST_GUILESS_MAIN(ControlPathsTest)
#include "test_controlpaths.moc"
