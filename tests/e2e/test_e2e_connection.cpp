// Set Up Remote against the simulated unit: the polls' pacing on the line, the unit's answer and
// what the main window shows.

#include <QTest>

#include "EndToEnd.h"
#include "WireBytes.h"

using namespace WireBytes;

// The pacing the unit expects, written out here rather than taken from the program.
constexpr int SetUpTickMs = 200; // ms between the set-up's ticks

class TestEndToEndConnection : public QObject
{
    Q_OBJECT

private slots:
    void setUpRemote_data();
    void setUpRemote();
};

void TestEndToEndConnection::setUpRemote_data()
{
    QTest::addColumn<QString>("answerPoll");
    QTest::addColumn<int>(
        "pollsWatched"); // the answered poll, or as many of a unit that never answers

    QTest::newRow("answers the first poll") << "1" << 1;
    QTest::newRow("answers the third poll") << "3" << 3;
    QTest::newRow("power not cycled") << "never" << 7; // six gaps for their median
}

void TestEndToEndConnection::setUpRemote()
{
    QFETCH(QString, answerPoll);
    QFETCH(int, pollsWatched);
    const bool answers = answerPoll != u"never";

    EndToEnd run;
    QVERIFY(run.start({"--answer-poll", answerPoll}));
    const Moment clicked = run.click(QStringLiteral("Form1.Command1"));
    QVERIFY(clicked.isValid());
    QVERIFY(run.unit.waitForLogged(true, Poll, pollsWatched));
    if (answers)
        QVERIFY(
            run.program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Connected ")));
    else
        QCOMPARE(run.program.text(QStringLiteral("Form1.Status")),
                 QStringLiteral("Trying to connect"));

    // The first poll 200 ms after the click, then one every 400 ms.
    const QList<LoggedByte> log = run.unit.loggedBytes();
    const QList<double> polls = timesOf(log, true, Poll).mid(0, pollsWatched);
    const QList<double> gaps = spacings(polls);
    qInfo("first poll %.1f to %.1f ms after the click; gaps to the next polls (ms): %s",
          polls[0] - clicked.latest, polls[0] - clicked.earliest,
          gaps.isEmpty() ? "none" : qPrintable(describeTimes(gaps)));
    const QByteArray miss = scheduleMiss(polls, clicked, SetUpTickMs, 2 * SetUpTickMs);
    QVERIFY2(miss.isEmpty(), miss);

    // The unit answers the poll it accepts at once, and only that one.
    const QList<double> answersSent = timesOf(log, false, Connected);
    QCOMPARE(answersSent.size(), answers ? 1 : 0);
    if (answers)
        QVERIFY(answersSent[0] >= polls.constLast() &&
                answersSent[0] - polls.constLast() <= LatenessMs);

    QCOMPARE(run.program.isEnabled(QStringLiteral("Form1.Command1")), !answers);
    QVERIFY(!run.program.isEnabled(QStringLiteral("Form1.Command5")));
    for (const char *transferButton : {"Form1.Command3", "Form1.Command4", "Form1.Command6"})
        QCOMPARE(run.program.isEnabled(QLatin1String(transferButton)), answers);
    if (answers)
        QVERIFY(run.unit.outputLines().contains(QStringLiteral("mode connected")));
    else
        QVERIFY(!run.unit.outputLines().contains(QStringLiteral("mode connecting")));
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndConnection)
#include "test_e2e_connection.moc"
