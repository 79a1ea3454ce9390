// ombrel-cli reset against the simulated unit: 'T' after the set-up, '9' once confirmed (at
// once with --yes, or after the answer at a terminal), nothing more when the answer is no, and
// the history each reset leaves.

#include <QTest>

#include "CliEndToEnd.h"
#include "support/PseudoTerminal.h"

using namespace WireBytes;

// Runs the reset command as a separate process against a simulated unit and judges it from both
// ends: the bytes the unit logged, and the exit code, error text and history entry the command
// left. One test skips the question with --yes; the other is table-driven and types each answer
// through a pseudo-terminal. Both start the unit first, because the command is given its link
// path, and compare the sent bytes only after waiting for the unit's log to catch up.
class TestCliReset : public QObject
{
    Q_OBJECT

private slots:
    void resetsAtOnceWithYes();
    void answerAtTheTerminal_data();
    void answerAtTheTerminal();
};

void TestCliReset::resetsAtOnceWithYes()
{
    UnitProcess unit;
    QVERIFY(unit.start());
    CliProcess cli;
    const CliResult result = cli.run({"reset", "--yes"}, unit.linkPath());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
             QStringLiteral("reset: the unit on COM1 (%1) got 'T' and '9'\n").arg(unit.linkPath()));
    // The unit has started afresh; '9' is the last byte, which it may log a moment after.
    QVERIFY(unit.waitForOutputLine(QStringLiteral("mode running"), 5000, 2));
    QVERIFY(unit.outputLines().contains(QStringLiteral("mode resetting")));
    QVERIFY(unit.waitForLogged(true, ResetRelease));
    // The whole list is compared, so a repeated poll or a second '9' fails here as well as a
    // missing byte.
    QCOMPARE(valuesOf(unit.loggedBytes(), true), QList<quint8>({Poll, ResetUnit, ResetRelease}));

    const QStringList history = cli.historyLines();
    QCOMPARE(history.size(), 1);
    const QJsonObject entry = historyEntry(history.constFirst());
    QCOMPARE(entry.value("command").toString(), QStringLiteral("reset"));
    QCOMPARE(entry.value("device").toString(), unit.linkPath());
    QCOMPARE(entry.value("outcome").toString(), QStringLiteral("'T' and '9' sent"));
    QCOMPARE(entry.value("exit").toInt(), 0);
    QVERIFY(!entry.contains("before") && !entry.contains("after"));
}

// Qt Test calls this before the test of the same name and runs that test once per row; the column
// names and types must match its QFETCH lines.
void TestCliReset::answerAtTheTerminal_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<quint8>>("sent");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("error"); // the end of standard error

    // An empty line counts as yes. The expected error text is the question itself, so a confirmed
    // reset must print nothing after it.
    QTest::newRow("Enter releases the unit")
        << QByteArray("\n") << 0 << QList<quint8>({Poll, ResetUnit, ResetRelease})
        << "'T' and '9' sent"
        << "Tarrowin Remote unit will Reset. Go on? [Y/n] ";
    QTest::newRow("y releases the unit")
        << QByteArray("y\n") << 0 << QList<quint8>({Poll, ResetUnit, ResetRelease})
        << "'T' and '9' sent"
        << "Tarrowin Remote unit will Reset. Go on? [Y/n] ";
    QTest::newRow("n leaves out the release")
        << QByteArray("n\n") << 1 << QList<quint8>({Poll, ResetUnit})
        << "not confirmed: the unit got 'T' but not '9'"
        << "ombrel-cli: not confirmed: the unit got 'T' but not '9'\n";
}

void TestCliReset::answerAtTheTerminal()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(QList<quint8>, sent);
    QFETCH(QString, outcome);
    QFETCH(QString, error);

    UnitProcess unit;
    QVERIFY(unit.start());
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    CliProcess cli;
    QVERIFY(cli.start({"reset"}, unit.linkPath(), terminal.slavePath()));

    // 'T' has left when the question is asked, and nothing follows while it is open.
    QVERIFY(unit.waitForLogged(true, ResetUnit, 1, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(
        cli.errorSoFar().endsWith(QStringLiteral("Tarrowin Remote unit will Reset. Go on? [Y/n] ")),
        5000);
    // An early '9' needs time to reach the log; without this pause the count of zero could pass
    // too soon.
    QTest::qWait(500);
    QCOMPARE(timesOf(unit.loggedBytes(), true, ResetRelease).size(), 0);

    // Taken before the answer is sent, so a '9' caused by the answer cannot carry an earlier time.
    const double answered = monotonicNowMs();
    QVERIFY(terminal.send(answer));
    const CliResult result = cli.finish(5000);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.endsWith(error), qPrintable(result.err));
    if (sent.contains(ResetRelease)) {
        QVERIFY(unit.waitForLogged(true, ResetRelease));
        QVERIFY(timesOf(unit.loggedBytes(), true, ResetRelease).constFirst() >= answered);
    } else {
        // No byte is expected after a no, so there is nothing to wait for; the fixed pause lets a
        // wrongly sent '9' show up in the comparison below.
        QTest::qWait(300);
    }
    QCOMPARE(valuesOf(unit.loggedBytes(), true), sent);

    const QStringList history = cli.historyLines();
    // A refused reset is recorded too, since 'T' had already gone out; its entry carries exit 1.
    QCOMPARE(history.size(), 1);
    QCOMPARE(historyEntry(history.constFirst()).value("outcome").toString(), outcome);
    QCOMPARE(historyEntry(history.constFirst()).value("exit").toInt(), exitCode);
}

QTEST_GUILESS_MAIN(TestCliReset)
#include "test_cli_reset.moc"
