// Reset against the simulated unit: 'T' before the message, '9' only after OK, the main window
// back at its start-up state, and the unit running again.

#include <QTest>

#include "EndToEnd.h"
#include "WireBytes.h"

using namespace WireBytes;

class TestEndToEndReset : public QObject
{
    Q_OBJECT

private slots:
    void reset();
};

void TestEndToEndReset::reset()
{
    EndToEnd run;
    QVERIFY(run.start({"--speed", "42"}));
    QVERIFY(run.connect().isValid());

    QVERIFY(run.program.click(QStringLiteral("Form1.Command6")));
    QTRY_COMPARE(run.program.modalText(), QStringLiteral("Tarrowin Remote unit will Reset"));
    // 'T' reaches the unit while the message is still open, with nothing after it. (That it
    // leaves before the message shows is the console's own test: here the order in which two
    // processes report it would only measure the machine.)
    QVERIFY(run.unit.waitForLogged(true, ResetUnit));
    QCOMPARE(run.program.modalText(), QStringLiteral("Tarrowin Remote unit will Reset"));
    QCOMPARE(valuesOf(run.unit.loggedBytes(), true).constLast(), ResetUnit);

    // Nothing more while the message is open.
    QTest::qWait(500);
    QCOMPARE(timesOf(run.unit.loggedBytes(), true, ResetRelease).size(), 0);
    QCOMPARE(run.program.modalText(), QStringLiteral("Tarrowin Remote unit will Reset"));

    const double accepted = monotonicNowMs();
    QCOMPARE(run.program.ask(QStringLiteral("accept")), QStringLiteral("ok"));
    QVERIFY(run.unit.waitForLogged(true, ResetRelease));
    QVERIFY(timesOf(run.unit.loggedBytes(), true, ResetRelease).constFirst() >= accepted);
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"),
                                    QStringLiteral("Reset sent to remote 0")));
    QCOMPARE(run.program.text(QStringLiteral("Form1.Speeds")), QStringLiteral("0 mph"));
    QCOMPARE(run.program.text(QStringLiteral("Form1.Frequency")), QStringLiteral("0 Hz"));
    QCOMPARE(run.program.level(QStringLiteral("Form1.LEDMeter1")), 0);
    for (const char *button : {"Form1.Command1", "Form1.Command5"})
        QVERIFY(run.program.isEnabled(QLatin1String(button)));
    for (const char *button : {"Form1.Command3", "Form1.Command4", "Form1.Command6"})
        QVERIFY(!run.program.isEnabled(QLatin1String(button)));

    // The unit has powered up again and reports its speed, which Get Speed now shows.
    QVERIFY(run.unit.outputLines().contains(QStringLiteral("mode resetting")));
    QVERIFY(run.unit.waitForOutputLine(QStringLiteral("mode running"), 5000, 2));
    QVERIFY(run.program.click(QStringLiteral("Form1.Command5")));
    QVERIFY(
        run.program.waitForText(QStringLiteral("Form1.Speeds"), QStringLiteral("42 mph"), 4000));
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndReset)
#include "test_e2e_reset.moc"
