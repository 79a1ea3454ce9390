// Get Speed against a running simulated unit: each speed byte shown in mph, as the sensor's
// frequency in Hz and as a meter level, one a second, oldest first.

#include <QTest>

#include "EndToEnd.h"

namespace {

// The three speed displays, read between two of the program's speed ticks.
struct SpeedDisplays
{
    QString speed;
    QString frequency;
    int level = -1;
};

SpeedDisplays readSpeedDisplays(ProgramProcess &program)
{
    for (;;) {
        const QString before = program.text(QStringLiteral("Form1.Speeds"));
        SpeedDisplays shown{before, program.text(QStringLiteral("Form1.Frequency")),
                            program.level(QStringLiteral("Form1.LEDMeter1"))};
        if (program.text(QStringLiteral("Form1.Speeds")) == before)
            return shown;
    }
}

// Waits until the program shows this speed, and returns all three displays at that moment.
SpeedDisplays waitForSpeed(ProgramProcess &program, const QString &speed, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const SpeedDisplays shown = readSpeedDisplays(program);
        if (shown.speed == speed || deadline.hasExpired())
            return shown;
        QTest::qWait(20);
    }
}

} // namespace

class TestEndToEndSpeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void displays_data();
    void displays();
    void burstsShownOneASecondOldestFirst();

private:
    // A unit whose power was not cycled: it runs and reports 1, 60, 100 and 255 mph in turn.
    EndToEnd m_running;
};

void TestEndToEndSpeed::initTestCase()
{
    QVERIFY(m_running.start({"--answer-poll", "never", "--speed", "1,60,100,255"}));
    QVERIFY(m_running.program.click(QStringLiteral("Form1.Command5")));
    QVERIFY(m_running.program.text(QStringLiteral("Form1.Status"))
                .startsWith(QStringLiteral("Receiving speed data ")));
}

void TestEndToEndSpeed::cleanupTestCase()
{
    QVERIFY(m_running.program.quit());
}

void TestEndToEndSpeed::displays_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<int>("level");

    QTest::newRow("1 mph") << "1 mph"
                           << "2 Hz" << 1;
    QTest::newRow("60 mph") << "60 mph"
                            << "132 Hz" << 43;
    QTest::newRow("100 mph") << "100 mph"
                             << "220 Hz" << 71;
    QTest::newRow("255 mph") << "255 mph"
                             << "561 Hz" << 182;
}

void TestEndToEndSpeed::displays()
{
    QFETCH(QString, speed);
    QFETCH(QString, frequency);
    QFETCH(int, level);
    // The unit goes round its four speeds in four seconds.
    const SpeedDisplays shown = waitForSpeed(m_running.program, speed, 6000);
    QCOMPARE(shown.speed, speed);
    QCOMPARE(shown.frequency, frequency);
    QCOMPARE(shown.level, level);
}

void TestEndToEndSpeed::burstsShownOneASecondOldestFirst()
{
    // Three bytes a second arrive; the program takes one a second, in the order they came.
    EndToEnd run;
    QVERIFY(run.start({"--answer-poll", "never", "--speed", "10,20,30", "--speed-burst", "3"}));
    QVERIFY(run.program.click(QStringLiteral("Form1.Command5")));
    QStringList seen;
    QList<double> seenAtMs; // when each speed was first seen, asked every 20 ms
    QDeadlineTimer deadline(10000);
    while (seen.size() < 6 && !deadline.hasExpired()) {
        const double asked = monotonicNowMs();
        const QString speed = run.program.text(QStringLiteral("Form1.Speeds"));
        if (speed != u"0 mph" && (seen.isEmpty() || seen.constLast() != speed)) {
            seen << speed;
            seenAtMs << asked;
        }
        QTest::qWait(20);
    }
    QCOMPARE(seen, QStringList({"10 mph", "20 mph", "30 mph", "10 mph", "20 mph", "30 mph"}));
    // One a second: every change comes a tick after the one before. Seen from outside, each
    // change is up to one question (20 ms and the answer's way back) late.
    const QList<double> gaps = spacings(seenAtMs);
    for (const double gap : gaps)
        QVERIFY2(gap > 1000 - 60 && gap < 1000 + LatenessMs, qPrintable(describeTimes(gaps)));
    QVERIFY2(qAbs(median(gaps) - 1000) < 40, qPrintable(describeTimes(gaps)));
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndSpeed)
#include "test_e2e_speed.moc"
