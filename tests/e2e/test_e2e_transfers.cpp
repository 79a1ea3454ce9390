// Get Parameters and Send Parameters against the simulated unit: the six settings both ways,
// the pacing on the line, and the unit's settings afterwards.

#include <QTest>

#include "EndToEnd.h"
#include "ProcessCpu.h"
#include "WireBytes.h"

using namespace WireBytes;

// The pacing the unit expects, written out here rather than taken from the program.
constexpr int DownloadTickMs = 200; // ms between download ticks
constexpr int UploadTickMs = 125;   // ms between upload ticks

namespace {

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

class TestEndToEndTransfers : public QObject
{
    Q_OBJECT

private slots:
    void download();
    void upload();
    void cablePulledMidDownload();
};

void TestEndToEndTransfers::download()
{
    EndToEnd run;
    QVERIFY(run.start({"--settings", "12,34,1,70,80,25"}));
    QVERIFY(run.connect().isValid());
    const Moment clicked = run.click(QStringLiteral("Form1.Command3"));
    QVERIFY(clicked.isValid());
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"),
                                    QStringLiteral("Parameters downloaded")));

    const QList<std::pair<const char *, const char *>> fields = {{"Form1.CalbNo", "12"},
                                                                 {"Form1.LockDelay", "34"},
                                                                 {"Form1.Alarm1", "70"},
                                                                 {"Form1.Alarm2", "80"},
                                                                 {"Form1.LockSpeed", "25"}};
    for (const auto &[field, value] : fields)
        QCOMPARE(run.program.text(QLatin1String(field)), QLatin1String(value));
    QVERIFY(run.program.isChecked(QStringLiteral("Form1.LockStopGo")));
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command4")));

    // 'R' at the click, then an acknowledgement after each of the first five settings, 200 ms
    // apart; the unit answers each at once with the next setting.
    const QList<LoggedByte> exchange = from(run.unit.loggedBytes(), ReadParameters);
    QCOMPARE(valuesOf(exchange, true),
             QList<quint8>({ReadParameters, Poll, Poll, Poll, Poll, Poll}));
    QCOMPARE(valuesOf(exchange, false), QList<quint8>({12, 34, 1, 70, 80, 25}));
    const QList<double> pcBytes = timesOf(exchange, true);
    const QList<double> gaps = spacings(pcBytes);
    qInfo("download: acknowledgements every %s ms", qPrintable(describeTimes(gaps)));
    const QByteArray miss = scheduleMiss(pcBytes, clicked, 0, DownloadTickMs);
    QVERIFY2(miss.isEmpty(), miss);
    const QList<double> unitBytes = timesOf(exchange, false);
    for (int i = 0; i < ParameterCount; ++i)
        QVERIFY(unitBytes[i] >= pcBytes[i] && unitBytes[i] - pcBytes[i] <= LatenessMs);

    QCOMPARE(run.unit.latestSettings(), QStringLiteral("12,34,1,70,80,25"));
    QCOMPARE(run.unit.outputLines().constLast(), QStringLiteral("mode connected"));
    QVERIFY(run.program.quit());
}

void TestEndToEndTransfers::upload()
{
    EndToEnd run;
    QVERIFY(run.start({"--settings", "120,5,1,70,85,15"}));
    QVERIFY(run.connect().isValid());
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
    QVERIFY(
        run.program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Parameters sent")));
    QVERIFY(run.unit.waitForOutputLine(QStringLiteral("settings 99,7,0,65,75,20")));

    // Exactly seven bytes: 'W' and the six settings in wire order, 125 ms apart.
    const QList<LoggedByte> exchange = from(run.unit.loggedBytes(), WriteParameters);
    QCOMPARE(valuesOf(exchange, true), QList<quint8>({WriteParameters, 99, 7, 0, 65, 75, 20}));
    QCOMPARE(valuesOf(exchange, false), QList<quint8>());
    const QList<double> pcBytes = timesOf(exchange, true);
    qInfo("upload: settings every %s ms", qPrintable(describeTimes(spacings(pcBytes))));
    const QByteArray miss = scheduleMiss(pcBytes, clicked, 0, UploadTickMs);
    QVERIFY2(miss.isEmpty(), miss);
    QVERIFY(run.program.quit());
}

void TestEndToEndTransfers::cablePulledMidDownload()
{
    // The unit closes its end on the first acknowledgement: poll, 'R', then '1'.
    EndToEnd run;
    QVERIFY(run.start({"--hang-up-after", "3"}));
    QVERIFY(run.connect().isValid());
    QVERIFY(run.program.click(QStringLiteral("Form1.Command3")));
    QVERIFY(run.unit.process().waitForFinished(5000));
    QCOMPARE(run.unit.process().exitCode(), 0);
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"),
                                    QStringLiteral("Port 1 lost, check the cable")));
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command1")));
    QVERIFY(!run.program.isEnabled(QStringLiteral("Form1.Command3")));

    // A dead line must not keep the program busy.
    const qint64 program = run.program.process().processId();
    const double cpuBefore = cpuSeconds(program);
    QTest::qWait(500);
    const double cpuUsed = cpuSeconds(program) - cpuBefore;
    QVERIFY2(cpuUsed < 0.1, qPrintable(QString::number(cpuUsed)));
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndTransfers)
#include "test_e2e_transfers.moc"
