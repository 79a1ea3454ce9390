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

QList<double> offsetsFrom(const QList<double> &times, double start)
{
    QList<double> offsets;
    for (const double time : times)
        offsets << time - start;
    return offsets;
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
    const double clicked = monotonicNowMs(); // the program's ticks start after this
    QVERIFY(run.program.click(QStringLiteral("Form1.Command5")));
    const double clickDone = monotonicNowMs(); // bytes sent after this are not cleared by it
    // Each change is bracketed by two looks, one every 20 ms: it came after the last look that
    // found the speed before it was asked, and before the first look that found the new speed
    // was answered. A slow answer widens the bracket; it never moves a change out of it.
    QStringList seen;
    QList<double> notBefore; // per change: when the last look at the old speed was asked
    QList<double> notAfter;  // per change: when the first look at the new speed was answered
    QString shown = QStringLiteral("0 mph");
    double lastAsked = clicked;
    QDeadlineTimer deadline(10000);
    while (seen.size() < 6 && !deadline.hasExpired()) {
        const double asked = monotonicNowMs();
        const QString speed = run.program.text(QStringLiteral("Form1.Speeds"));
        const double answered = monotonicNowMs();
        if (speed != shown) {
            seen << speed;
            notBefore << lastAsked;
            notAfter << answered;
            shown = speed;
        }
        lastAsked = asked;
        QTest::qWait(20);
    }
    QCOMPARE(seen, QStringList({"10 mph", "20 mph", "30 mph", "10 mph", "20 mph", "30 mph"}));
    double firstByte = -1; // the first the unit sent once the click was done
    for (const LoggedByte &byte : run.unit.loggedBytes()) {
        if (!byte.fromPc && byte.ms >= clickDone) {
            firstByte = byte.ms;
            break;
        }
    }
    QVERIFY(firstByte >= 0);
    qInfo("changes between %s and %s ms after the click; first byte %.1f ms after it",
          qPrintable(describeTimes(offsetsFrom(notBefore, clicked))),
          qPrintable(describeTimes(offsetsFrom(notAfter, clicked))), firstByte - clicked);
    // One a second. The k-th change comes on a tick of its own, so not sooner than k seconds
    // after the click; and at most k ticks (and a tick's lateness) after the first byte.
    for (qsizetype k = 0; k < seen.size(); ++k) {
        const double ticks = double(k + 1) * 1000;
        QVERIFY2(notAfter[k] >= clicked + ticks,
                 qPrintable(QStringLiteral("change %1 by %2 ms after the click")
                                .arg(k + 1)
                                .arg(notAfter[k] - clicked, 0, 'f', 1)));
        QVERIFY2(notBefore[k] <= firstByte + ticks + LatenessMs,
                 qPrintable(QStringLiteral("change %1 not before %2 ms after the first byte")
                                .arg(k + 1)
                                .arg(notBefore[k] - firstByte, 0, 'f', 1)));
    }
    // A tick apart: the longest each gap can have been is a tick, less what a late tick takes
    // from it; over the five gaps together, less one tick's lateness.
    for (qsizetype k = 1; k < seen.size(); ++k) {
        QVERIFY2(notAfter[k] - notBefore[k - 1] >= 1000 - LatenessMs,
                 qPrintable(QStringLiteral("changes %1 and %2 at most %3 ms apart")
                                .arg(k)
                                .arg(k + 1)
                                .arg(notAfter[k] - notBefore[k - 1], 0, 'f', 1)));
    }
    const double longestSpan = notAfter.constLast() - notBefore.constFirst();
    QVERIFY2(longestSpan >= 5000 - LatenessMs,
             qPrintable(QStringLiteral("six changes within %1 ms").arg(longestSpan, 0, 'f', 1)));
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndSpeed)
#include "test_e2e_speed.moc"
