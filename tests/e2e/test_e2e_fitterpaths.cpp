// Paths every fitter walks, on the real window against the simulated unit: a set-up started
// while the speed is shown, the Ports window opened only to look, the speed after a set-up that
// gave up, and the setting fields while an upload runs.

#include <QTest>

#include "EndToEnd.h"
#include "WireBytes.h"

using namespace WireBytes;

namespace {

// The pacing the program is built to, written out here rather than taken from the program.
constexpr int SpeedTickMs = 1000;
constexpr int SetUpTickMs = 200;
constexpr int GiveUpMs = 50 * 2 * SetUpTickMs; // fifty polls, one every other tick

const QStringList SettingFields{"Form1.CalbNo", "Form1.LockDelay", "Form1.LockSpeed",
                                "Form1.Alarm1", "Form1.Alarm2"};

bool openPortsWindow(ProgramProcess &program)
{
    return program.ask(QStringLiteral("menu Form1.ComPorts")) == u"ok" &&
           program.waitForAnswer(QStringLiteral("visible Form3"), QStringLiteral("1"));
}

bool closePortsWindow(ProgramProcess &program)
{
    return program.ask(QStringLiteral("close Form3")) == u"ok" &&
           program.waitForAnswer(QStringLiteral("windows"), QStringLiteral("Form1"));
}

} // namespace

class TestEndToEndFitterPaths : public QObject
{
    Q_OBJECT

private slots:
    void setUpAfterGetSpeedTakesTheUnitsAnswer();
    void portsWindowOpenedToLookKeepsTheConnection();
    void speedShowsAfterASetUpThatGaveUp();
    void settingFieldsTakeNoEditsDuringAnUpload();
};

// The unit answers the first poll, once. Set Up Remote is clicked 700 ms after Get Speed, so the
// speed tick at 1000 ms comes between the poll (900 ms) and the set-up's read of the answer
// (1100 ms): the answer must stay for the read.
void TestEndToEndFitterPaths::setUpAfterGetSpeedTakesTheUnitsAnswer()
{
    EndToEnd run;
    QVERIFY(run.start({"--speed", "30"}));
    const Moment getSpeed = run.click(QStringLiteral("Form1.Command5"));
    QVERIFY(getSpeed.isValid());
    const int setUpAfterMs = SpeedTickMs - SetUpTickMs - SetUpTickMs / 2;
    QTest::qWait(qMax(0, int(getSpeed.latest + setUpAfterMs - monotonicNowMs())));
    const Moment setUp = run.click(QStringLiteral("Form1.Command1"));
    QVERIFY(setUp.isValid());
    qInfo("Set Up Remote %.0f to %.0f ms after Get Speed", setUp.earliest - getSpeed.latest,
          setUp.latest - getSpeed.earliest);

    QVERIFY(run.unit.waitForLogged(false, Connected));
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Connected "),
                                    3000));
    QCOMPARE(valuesOf(run.unit.loggedBytes(), false).count(Connected), 1); // answered once
    QVERIFY(run.program.text(QStringLiteral("Form1.Speeds")) != u"67 mph");
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command3")));
    QVERIFY(run.program.quit());
}

// Connected on COM3, the Ports window opened and closed again changes nothing: still
// connected, and Get Parameters reads the unit.
void TestEndToEndFitterPaths::portsWindowOpenedToLookKeepsTheConnection()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--settings", "120,5,1,70,85,15"}));
    ProgramProcess program;
    program.setVariable(QStringLiteral("OMBREL_COM3"), unit.linkPath());
    QVERIFY(program.start(QStringLiteral("/nonexistent/ombrel-com1")));
    QVERIFY(program.showMainWindow());

    QVERIFY(openPortsWindow(program));
    QVERIFY(program.setText(QStringLiteral("Form3.Text1"), QStringLiteral("3")));
    QVERIFY(program.click(QStringLiteral("Form3.Command1")));
    QVERIFY(program.waitForText(QStringLiteral("Form3.Text2"), QStringLiteral("Port Open 3")));
    QVERIFY(closePortsWindow(program));
    QVERIFY(program.click(QStringLiteral("Form1.Command1")));
    QVERIFY(program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Connected ")));

    QVERIFY(openPortsWindow(program));
    QCOMPARE(program.text(QStringLiteral("Form3.Text1")), QStringLiteral("3"));
    QVERIFY(closePortsWindow(program));
    QCOMPARE(program.text(QStringLiteral("Form1.Status")), QString()); // Com Ports empties it
    QVERIFY(program.isEnabled(QStringLiteral("Form1.Command3")));
    QVERIFY(!program.isEnabled(QStringLiteral("Form1.Command1")));

    QVERIFY(program.click(QStringLiteral("Form1.Command3")));
    QVERIFY(program.waitForText(QStringLiteral("Form1.Status"),
                                QStringLiteral("Parameters downloaded")));
    QCOMPARE(program.text(QStringLiteral("Form1.CalbNo")), QStringLiteral("120"));
    QCOMPARE(program.text(QStringLiteral("Form1.LockSpeed")), QStringLiteral("15"));
    QVERIFY(program.quit());
}

// A unit whose power was not cycled ignores the polls and goes on reporting its speed. After the
// set-up gives up, Get Speed shows that speed.
void TestEndToEndFitterPaths::speedShowsAfterASetUpThatGaveUp()
{
    EndToEnd run;
    QVERIFY(run.start({"--answer-poll", "never", "--speed", "42"}));
    QVERIFY(run.click(QStringLiteral("Form1.Command1")).isValid());
    QVERIFY(run.program.waitForAnswer(QStringLiteral("visible Form1.Speeds"), QStringLiteral("0")));
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"),
                                    QStringLiteral("Error connecting did you cycle power?"),
                                    GiveUpMs + 10000));
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command1")));
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command5")));
    QVERIFY(!run.program.isEnabled(QStringLiteral("Form1.Command6")));
    QCOMPARE(run.program.ask(QStringLiteral("visible Form1.Speeds")), QStringLiteral("1"));
    const QString tip = run.program.ask(QStringLiteral("tooltip Form1.Status"));
    QVERIFY2(
        tip.startsWith(QStringLiteral("COM1 is %1, set by OMBREL_COM1").arg(run.unit.linkPath())),
        qPrintable(tip));

    QVERIFY(run.click(QStringLiteral("Form1.Command5")).isValid());
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"),
                                    QStringLiteral("Receiving speed data 0")));
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Speeds"), QStringLiteral("42 mph"),
                                    3 * SpeedTickMs + 2000));
    QCOMPARE(run.program.text(QStringLiteral("Form1.Frequency")), QStringLiteral("92 Hz"));
    QCOMPARE(run.program.level(QStringLiteral("Form1.LEDMeter1")), 30);
    QVERIFY(run.program.quit());
}

// Send Parameters sends what the fields held at the click; they take no edits until it ends.
void TestEndToEndFitterPaths::settingFieldsTakeNoEditsDuringAnUpload()
{
    EndToEnd run;
    QVERIFY(run.start({"--settings", "120,5,1,70,85,15"}));
    QVERIFY(run.connect().isValid());
    for (const QString &field : SettingFields)
        QVERIFY(run.program.setText(field, QStringLiteral("9")));
    const QStringList editable = SettingFields + QStringList{"Form1.LockStopGo"};
    for (const QString &control : editable)
        QCOMPARE(run.program.ask(QStringLiteral("editable ") + control), QStringLiteral("1"));

    QVERIFY(run.click(QStringLiteral("Form1.Command4")).isValid());
    for (const QString &control : editable)
        QCOMPARE(run.program.ask(QStringLiteral("editable ") + control), QStringLiteral("0"));
    QVERIFY(
        run.program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Parameters sent")));
    for (const QString &control : editable)
        QCOMPARE(run.program.ask(QStringLiteral("editable ") + control), QStringLiteral("1"));
    QVERIFY(run.unit.waitForOutputLine(QStringLiteral("settings 9,9,0,9,9,9")));
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndFitterPaths)
#include "test_e2e_fitterpaths.moc"
