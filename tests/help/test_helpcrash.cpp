// The help window's program crashing or killed in the middle of an exchange with the unit: the
// exchange goes on to its end on time, and the next showing opens the help window again.

#include <QTest>

#include <signal.h>

#include "EndToEnd.h"
#include "support/HelpProcessId.h"
#include "WireBytes.h"

using namespace WireBytes;

namespace {

constexpr int UploadTickMs = 125; // ms between upload ticks
const QString GuideTitle = QStringLiteral("Tarrowin Config \u2013 User's guide");

// The log from the first byte of this value the PC sent.
QList<LoggedByte> from(const QList<LoggedByte> &log, quint8 command)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].fromPc && log[i].value == command)
            return log.mid(i);
    }
    return {};
}

} // namespace

class HelpCrashTest : public QObject
{
    Q_OBJECT

private slots:
    void helpEndsMidUpload_data();
    void helpEndsMidUpload();
};

void HelpCrashTest::helpEndsMidUpload_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("killed") << int(SIGKILL);
    QTest::newRow("crashed") << int(SIGSEGV);
}

void HelpCrashTest::helpEndsMidUpload()
{
    QFETCH(int, signal);

    EndToEnd run;
    QVERIFY(run.start({"--settings", "120,5,1,70,85,15"}));
    QVERIFY(run.connect().isValid());
    QCOMPARE(run.program.ask(QStringLiteral("menu Form1.Contents")), QStringLiteral("ok"));
    QVERIFY(run.program.waitForText(QStringLiteral("frmBrowser"), GuideTitle, 20000));
    const qint64 help = helpProcessOf(run.program.process().processId());
    QVERIFY(help > 0);

    const QList<std::pair<const char *, const char *>> fields = {{"Form1.CalbNo", "99"},
                                                                 {"Form1.LockDelay", "7"},
                                                                 {"Form1.Alarm1", "65"},
                                                                 {"Form1.Alarm2", "75"},
                                                                 {"Form1.LockSpeed", "20"}};
    for (const auto &[field, value] : fields)
        QVERIFY(run.program.setText(QLatin1String(field), QLatin1String(value)));
    if (run.program.isChecked(QStringLiteral("Form1.LockStopGo")))
        QVERIFY(run.program.click(QStringLiteral("Form1.LockStopGo")));
    QTRY_VERIFY(!run.program.isChecked(QStringLiteral("Form1.LockStopGo")));

    const Moment clicked = run.click(QStringLiteral("Form1.Command4"));
    QVERIFY(clicked.isValid());
    // 'W' and two settings are out: the help program ends with four still to go.
    QTest::qWait(2 * UploadTickMs + UploadTickMs / 2);
    const double endedAt = monotonicNowMs();
    QCOMPARE(::kill(pid_t(help), signal), 0);
    QVERIFY(
        run.program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Parameters sent")));
    QVERIFY(run.unit.waitForOutputLine(QStringLiteral("settings 99,7,0,65,75,20")));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(help), 10000);

    // All seven bytes, on their schedule.
    const QList<LoggedByte> exchange = from(run.unit.loggedBytes(), WriteParameters);
    QCOMPARE(valuesOf(exchange, true), QList<quint8>({WriteParameters, 99, 7, 0, 65, 75, 20}));
    const QList<double> pcBytes = timesOf(exchange, true);
    qInfo("upload: settings every %s ms", qPrintable(describeTimes(spacings(pcBytes))));
    const QByteArray miss = scheduleMiss(pcBytes, clicked, 0, UploadTickMs);
    QVERIFY2(miss.isEmpty(), miss);
    QVERIFY2(pcBytes.first() < endedAt && pcBytes.last() > endedAt,
             "the help program did not end in the middle of the exchange");

    // Help, Contents opens the help window again, in a new process.
    QCOMPARE(run.program.ask(QStringLiteral("menu Form1.Contents")), QStringLiteral("ok"));
    QVERIFY(run.program.waitForText(QStringLiteral("frmBrowser"), GuideTitle, 20000));
    const qint64 again = helpProcessOf(run.program.process().processId());
    QVERIFY(again > 0 && again != help);
    QVERIFY(run.program.quit(20000));
}

QTEST_GUILESS_MAIN(HelpCrashTest)
#include "test_helpcrash.moc"
