// ombrel-cli write against the simulated unit: the upload's bytes and pacing, the read-back that
// verifies it, a fleet's settings carried from one unit to the next in a file, a read-back that
// falls short, and the history each write leaves.

#include <QFile>
#include <QTest>

#include "CliEndToEnd.h"

using namespace WireBytes;

class TestCliWrite : public QObject
{
    Q_OBJECT

private slots:
    void writesAndVerifies();
    void carriesSettingsFromOneUnitToTheNext();
    void readBackShortOfASettingFailsVerification();
};

void TestCliWrite::writesAndVerifies()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--settings", "120,5,1,70,85,15"}));
    CliProcess cli;
    const CliResult result = cli.run({"write", "99,7,no,65,75,20"}, unit.linkPath());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
             QStringLiteral("verified: the unit on COM1 (%1) holds 99,7,no,65,75,20 (it held "
                            "120,5,yes,70,85,15)\n")
                 .arg(unit.linkPath()));
    QCOMPARE(result.err, QString());
    QVERIFY(unit.waitForOutputLine(QStringLiteral("settings 99,7,0,65,75,20")));

    // Set-up; what the unit held; 'W' and the six settings; and the read-back.
    const QList<LoggedByte> log = unit.loggedBytes();
    QCOMPARE(
        valuesOf(log, true),
        QList<quint8>(
            {Poll, ReadParameters, Poll, Poll, Poll, Poll, Poll, WriteParameters, 99, 7, 0, 65, 75,
             20,   ReadParameters, Poll, Poll, Poll, Poll, Poll}));
    QCOMPARE(valuesOf(log, false),
             QList<quint8>({Connected, 120, 5, 1, 70, 85, 15, 99, 7, 0, 65, 75, 20}));
    const QList<LoggedByte> upload = untilFirst(fromFirst(log, WriteParameters), ReadParameters);
    QCOMPARE(valuesOf(upload, true).size(), 7);
    const QList<double> settings = timesOf(upload, true);
    qInfo("write: settings every %s ms", qPrintable(describeTimes(spacings(settings))));
    const QByteArray uploadMiss = scheduleFromBytesMiss(settings, UploadTickMs);
    QVERIFY2(uploadMiss.isEmpty(), uploadMiss);
    const QList<double> readBack =
        timesOf(fromFirst(fromFirst(log, WriteParameters).mid(1), ReadParameters), true);
    qInfo("write: read-back acknowledgements every %s ms",
          qPrintable(describeTimes(spacings(readBack))));
    const QByteArray readBackMiss = scheduleFromBytesMiss(readBack, DownloadTickMs);
    QVERIFY2(readBackMiss.isEmpty(), readBackMiss);

    // One history line: where, what was there, what was written, what the unit then held.
    const QStringList history = cli.historyLines();
    QCOMPARE(history.size(), 1);
    const QJsonObject entry = historyEntry(history.constFirst());
    QVERIFY(QDateTime::fromString(entry.value("time").toString(), Qt::ISODateWithMs).isValid());
    QCOMPARE(entry.value("port").toInt(), 1);
    QCOMPARE(entry.value("device").toString(), unit.linkPath());
    QCOMPARE(entry.value("command").toString(), QStringLiteral("write"));
    const QJsonObject before{{"calibration", 120}, {"lock-delay", 5}, {"relock-after-stop", true},
                             {"alarm-1", 70},      {"alarm-2", 85},   {"lock-speed", 15}};
    const QJsonObject written{{"calibration", 99}, {"lock-delay", 7}, {"relock-after-stop", false},
                              {"alarm-1", 65},     {"alarm-2", 75},   {"lock-speed", 20}};
    QCOMPARE(entry.value("before").toObject(), before);
    QCOMPARE(entry.value("written").toObject(), written);
    QCOMPARE(entry.value("after").toObject(), written);
    QCOMPARE(entry.value("outcome").toString(), QStringLiteral("verified"));
    QCOMPARE(entry.value("exit").toInt(), 0);

    const CliResult shown = cli.run({"history"});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.out, entry.value("time").toString() +
                            QStringLiteral("  COM1 %1  write 99,7,no,65,75,20  before "
                                           "120,5,yes,70,85,15  after 99,7,no,65,75,20  "
                                           "verified\n")
                                .arg(unit.linkPath()));
}

void TestCliWrite::carriesSettingsFromOneUnitToTheNext()
{
    CliProcess cli;
    const QString file = cli.folder() + QStringLiteral("/fleet.json");
    {
        UnitProcess first;
        QVERIFY(first.start({"--settings", "12,34,1,70,80,25"}));
        const CliResult read = cli.run({"read", "--json"}, first.linkPath());
        QCOMPARE(read.exitCode, 0);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write(read.out.toUtf8());
    }
    UnitProcess next;
    QVERIFY(next.start({"--settings", "1,2,0,3,4,5"}));
    const CliResult written = cli.run({"write", "--from", file}, next.linkPath());
    QCOMPARE(written.exitCode, 0);
    QVERIFY(next.waitForOutputLine(QStringLiteral("settings 12,34,1,70,80,25")));
    QCOMPARE(
        valuesOf(untilFirst(fromFirst(next.loggedBytes(), WriteParameters), ReadParameters), true),
        QList<quint8>({WriteParameters, 12, 34, 1, 70, 80, 25}));
}

void TestCliWrite::readBackShortOfASettingFailsVerification()
{
    // The unit falls silent after 'C', the six settings it held and five of the six it was
    // given: the last setting written cannot be confirmed.
    UnitProcess unit;
    QVERIFY(unit.start({"--mute-after", "12"}));
    CliProcess cli;
    const CliResult result = cli.run({"write", "99,7,no,65,75,20"}, unit.linkPath());
    QCOMPARE(result.exitCode, 4);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: verification failed: the unit on COM1 (%1) "
                                        "does not hold what was written:\n"
                                        "  lock-speed: wrote 20, the unit did not send it back\n")
                             .arg(unit.linkPath()));

    const QStringList history = cli.historyLines();
    QCOMPARE(history.size(), 1);
    const QJsonObject entry = historyEntry(history.constFirst());
    QCOMPARE(entry.value("exit").toInt(), 4);
    QCOMPARE(entry.value("outcome").toString(),
             QStringLiteral("verification failed: lock-speed: wrote 20, the unit did not send it "
                            "back"));
    QVERIFY(entry.value("after").toObject().value("lock-speed").isNull());
    QCOMPARE(entry.value("after").toObject().value("alarm-2").toInt(), 75);
}

QTEST_GUILESS_MAIN(TestCliWrite)
#include "test_cli_write.moc"
