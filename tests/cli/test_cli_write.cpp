// ombrel-cli write against the simulated unit: the upload's bytes and pacing, the read-back that
// verifies it, a fleet's settings carried from one unit to the next in a file, a read-back that
// falls short or fails, Ctrl-C during the upload, results and history lines that cannot be
// written, and the history each write leaves.

#include <QFile>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "CliEndToEnd.h"
#include "FullDisk.h"

using namespace WireBytes;

// Runs the command line as one process and a simulated unit as another, then checks a write from
// several sides: exit status, standard output and error, the bytes the unit logged and the history
// entry. The usual path is to start a unit with known settings, run the write over its link path,
// cut the unit's log at the 'W' and 'R' bytes, and parse the one history line. The tests share no
// objects: units and CLI processes are built inside the test, which is why a history of exactly
// one line can be expected. Table-driven tests take their rows from the slot of the same name
// ending in _data.
class TestCliWrite : public QObject
{
    Q_OBJECT

private slots:
    void writesAndVerifies();
    void carriesSettingsFromOneUnitToTheNext();
    void fileGivesTheFlagAsANumberOrAWord_data();
    void fileGivesTheFlagAsANumberOrAWord();
    void readBackShortOfASettingFailsVerification();
    void readBackThatFails();
    void ctrlCDuringTheUpload();
    void resultsThatCannotBeWritten_data();
    void resultsThatCannotBeWritten();
};

namespace {

// A file that cannot be opened gives the same empty result as an empty one. The comparison that
// uses this expects non-empty bytes, so a missing file still fails there.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestCliWrite::writesAndVerifies()
{
    UnitProcess unit;
    // The flag is 1 or 0 on the unit's side and in its log, yes or no in the command's arguments
    // and messages, and true or false in the history.
    QVERIFY(unit.start({"--settings", "120,5,1,70,85,15"}));
    CliProcess cli;
    const CliResult result = cli.run({"write", "99,7,no,65,75,20"}, unit.linkPath());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
             QStringLiteral("verified: the unit on COM1 (%1) holds 99,7,no,65,75,20 (it held "
                            "120,5,yes,70,85,15)\n")
                 .arg(unit.linkPath()));
    QCOMPARE(result.err, QString());
    // The unit is a process of its own, so its line may arrive after the command has exited; hence
    // a wait rather than an immediate comparison.
    QVERIFY(unit.waitForOutputLine(QStringLiteral("settings 99,7,0,65,75,20")));

    // Set-up; what the unit held; 'W' and the six settings; and the read-back.
    const QList<LoggedByte> log = unit.loggedBytes();
    // The argument true picks the bytes the unit received. Six settings need five acknowledging
    // polls, because the sixth is followed by no further request: 1 poll, 'R' and 5 polls, 'W' and
    // 6 settings, 'R' and 5 polls make 20 bytes.
    QCOMPARE(
        valuesOf(log, true),
        QList<quint8>(
            {Poll, ReadParameters, Poll, Poll, Poll, Poll, Poll, WriteParameters, 99, 7, 0, 65, 75,
             20,   ReadParameters, Poll, Poll, Poll, Poll, Poll}));
    // The unit's own bytes: one connection answer, the six old settings, then the six new ones.
    // The answer appears once, so the read-back runs on the connection already made.
    QCOMPARE(valuesOf(log, false),
             QList<quint8>({Connected, 120, 5, 1, 70, 85, 15, 99, 7, 0, 65, 75, 20}));
    // The cut goes by byte value. No setting used here equals 'W' (87) or 'R' (82), so it cannot
    // fall on a setting; keep that in mind when changing the numbers.
    const QList<LoggedByte> upload = untilFirst(fromFirst(log, WriteParameters), ReadParameters);
    QCOMPARE(valuesOf(upload, true).size(), 7);
    const QList<double> settings = timesOf(upload, true);
    qInfo("write: settings every %s ms", qPrintable(describeTimes(spacings(settings))));
    // The result is a description of the first misfit, or empty when the times fit the schedule,
    // so it doubles as the failure message.
    const QByteArray uploadMiss = scheduleFromBytesMiss(settings, UploadTickMs);
    QVERIFY2(uploadMiss.isEmpty(), uploadMiss);
    // The log holds two 'R' bytes, and the first belongs to the read before the upload. Searching
    // from 'W' onward, past the 'W' itself, finds the second.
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
    // The moment of the write cannot be known in advance, so the time is checked for its format
    // and is reused below to build the expected history listing.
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
    // Verified means the values read back equal the values sent, so the same object serves for
    // both comparisons.
    QCOMPARE(entry.value("after").toObject(), written);
    QCOMPARE(entry.value("outcome").toString(), QStringLiteral("verified"));
    QCOMPARE(entry.value("exit").toInt(), 0);

    // The same CliProcess is used again because the history it lists is the one the write above
    // added to.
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
    // Declared outside the inner block: the file lives in this object's folder and must outlast
    // the first unit.
    CliProcess cli;
    const QString file = cli.folder() + QStringLiteral("/fleet.json");
    {
        UnitProcess first;
        QVERIFY(first.start({"--settings", "12,34,1,70,80,25"}));
        const CliResult read = cli.run({"read", "--json"}, first.linkPath());
        QCOMPARE(read.exitCode, 0);
        // The closing brace below destroys this file object, which flushes and closes it. Without
        // that, the second command could find the JSON still in the buffer and not on disk.
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write(read.out.toUtf8());
    }
    UnitProcess next;
    // Each of these six values differs from the first unit's, so a setting left unwritten would
    // show in the line the unit prints.
    QVERIFY(next.start({"--settings", "1,2,0,3,4,5"}));
    const CliResult written = cli.run({"write", "--from", file}, next.linkPath());
    QCOMPARE(written.exitCode, 0);
    QVERIFY(next.waitForOutputLine(QStringLiteral("settings 12,34,1,70,80,25")));
    QCOMPARE(
        valuesOf(untilFirst(fromFirst(next.loggedBytes(), WriteParameters), ReadParameters), true),
        QList<quint8>({WriteParameters, 12, 34, 1, 70, 80, 25}));
}

void TestCliWrite::fileGivesTheFlagAsANumberOrAWord_data()
{
    QTest::addColumn<QString>("flag"); // as written in the file
    // The unit starts with the opposite flag in each row, so a write that left the flag alone
    // could not pass.
    QTest::addColumn<QString>("unitHeld");
    QTest::addColumn<quint8>("sent");
    QTest::addColumn<QString>("verified");

    QTest::newRow("1") << "1"
                       << "1,2,0,3,4,5" << quint8(1) << "12,34,yes,70,80,25";
    QTest::newRow("0") << "0"
                       << "1,2,1,3,4,5" << quint8(0) << "12,34,no,70,80,25";
    // The text goes into the JSON unchanged, so a word has to bring its own quotation marks, while
    // 1 and 0 stand bare as numbers.
    QTest::newRow("\"yes\"") << "\"yes\""
                             << "1,2,0,3,4,5" << quint8(1) << "12,34,yes,70,80,25";
}

// A file written by hand may give the re-lock flag as 1, 0 or a word; the unit gets 1 or 0.
void TestCliWrite::fileGivesTheFlagAsANumberOrAWord()
{
    QFETCH(QString, flag);
    QFETCH(QString, unitHeld);
    QFETCH(quint8, sent);
    QFETCH(QString, verified);

    CliProcess cli;
    const QString file = cli.folder() + QStringLiteral("/unit.json");
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::WriteOnly));
    saved.write(QStringLiteral("{\"calibration\": 12, \"lock-delay\": 34, \"relock-after-stop\": "
                               "%1, \"alarm-1\": 70, \"alarm-2\": 80, \"lock-speed\": 25}\n")
                    .arg(flag)
                    .toUtf8());
    // The object stays in scope until the test ends, so it is closed by hand here to get the text
    // onto disk before the command reads it.
    saved.close();
    UnitProcess unit;
    QVERIFY(unit.start({"--settings", unitHeld}));
    const CliResult written = cli.run({"write", "--from", file}, unit.linkPath());
    QCOMPARE(written.exitCode, 0);
    // The space after %2 ends the last number, so 25 cannot match the start of 250. What follows,
    // the settings held before, is not compared.
    QVERIFY2(written.out.startsWith(QStringLiteral("verified: the unit on COM1 (%1) holds %2 ")
                                        .arg(unit.linkPath(), verified)),
             qPrintable(written.out));
    QCOMPARE(
        valuesOf(untilFirst(fromFirst(unit.loggedBytes(), WriteParameters), ReadParameters), true),
        QList<quint8>({WriteParameters, 12, 34, sent, 70, 80, 25}));
}

void TestCliWrite::readBackShortOfASettingFailsVerification()
{
    // The unit falls silent after 'C', the six settings it held and five of the six it was
    // given: the last setting written cannot be confirmed.
    UnitProcess unit;
    // The count covers bytes the unit sends, 1 + 6 + 5 = 12. It still receives the whole upload,
    // so what fails is the confirmation, not the write.
    QVERIFY(unit.start({"--mute-after", "12"}));
    CliProcess cli;
    const CliResult result = cli.run({"write", "99,7,no,65,75,20"}, unit.linkPath());
    // Status 4 stands for a read-back that does not confirm the write; a read-back that breaks off
    // with an error gives 1, as in the next test.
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
    // isNull() is true for a stored JSON null and false for a missing key, so the entry must name
    // lock-speed and say that its value is unknown.
    QVERIFY(entry.value("after").toObject().value("lock-speed").isNull());
    QCOMPARE(entry.value("after").toObject().value("alarm-2").toInt(), 75);
}

void TestCliWrite::readBackThatFails()
{
    // The cable is pulled as the read-back's 'R' arrives (the unit's 15th byte: a poll, 'R' and
    // five acknowledgements, 'W' and six settings, then 'R').
    UnitProcess unit;
    QVERIFY(unit.start({"--hang-up-after", "15"}));
    CliProcess cli;
    const CliResult result = cli.run({"write", "99,7,no,65,75,20"}, unit.linkPath());
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    // Just the prefix is compared, here and in the history, because the text after it describes
    // the port error.
    QVERIFY2(result.err.startsWith(QStringLiteral("ombrel-cli: written, not read back: ")),
             qPrintable(result.err));

    const QStringList history = cli.historyLines();
    QCOMPARE(history.size(), 1);
    const QJsonObject entry = historyEntry(history.constFirst());
    QCOMPARE(entry.value("exit").toInt(), 1);
    QVERIFY2(
        entry.value("outcome").toString().startsWith(QStringLiteral("written, not read back: ")),
        qPrintable(history.constFirst()));
    QCOMPARE(entry.value("written").toObject().value("lock-speed").toInt(), 20);
    // Nothing came back at all, so the key is absent, unlike the partial read-back above, which
    // keeps the object with a null in it.
    QVERIFY(!entry.contains("after"));
}

void TestCliWrite::ctrlCDuringTheUpload()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--settings", "120,5,1,70,85,15"}));
    CliProcess cli;
    // start() returns while the command is still running, which leaves room to send the signal;
    // run() would hand back a finished result.
    QVERIFY(cli.start({"write", "99,7,no,65,75,20"}, unit.linkPath()));
    // Once 'W' is logged, the old settings have been read and the upload has begun, so the signal
    // lands between its bytes.
    QVERIFY(unit.waitForLogged(true, WriteParameters, 1, 10000));
    ::kill(static_cast<pid_t>(cli.process().processId()), SIGINT);
    const CliResult result = cli.finish(5000);
    // By shell convention, 128 plus the signal number: SIGINT is 2, giving 130.
    QCOMPARE(result.exitCode, 130);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(QStringLiteral("ombrel-cli: interrupted: ")),
             qPrintable(result.err));

    // The upload stopped short of its six settings, and nothing was read back.
    const QList<quint8> upload = valuesOf(fromFirst(unit.loggedBytes(), WriteParameters), true);
    // A complete upload would be 7 bytes, 'W' and six settings. The exact count depends on when
    // the signal arrives, so any smaller number passes.
    QVERIFY2(upload.size() < 7, qPrintable(QString::number(upload.size())));
    QVERIFY(!upload.contains(ReadParameters));

    const QStringList history = cli.historyLines();
    QCOMPARE(history.size(), 1);
    const QJsonObject entry = historyEntry(history.constFirst());
    QCOMPARE(entry.value("exit").toInt(), 130);
    QVERIFY2(entry.value("outcome").toString().startsWith(QStringLiteral("interrupted: ")),
             qPrintable(history.constFirst()));
    QCOMPARE(entry.value("before").toObject().value("calibration").toInt(), 120);
}

void TestCliWrite::resultsThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("where"); // what cannot be written
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    // Status 6 reports a lost result and 5 a lost history line; the write itself succeeds in all
    // three rows.
    QTest::newRow("standard output on a full disk")
        << "stdout full" << 6 << "ombrel-cli: cannot write the output: No space left on device\n";
    QTest::newRow("standard output to a reader that went away")
        << "stdout closed" << 6 << "ombrel-cli: cannot write the output: Broken pipe\n";
    // HISTORY is a placeholder, replaced in the test once the path of the history file is settled.
    QTest::newRow("history on a full disk")
        << "history full" << 5
        << "ombrel-cli: the history was not kept: cannot write HISTORY: No space left on device "
           "(outcome: verified)\n";
}

// The unit is written all the same; the exit status says what was lost, the history is whole
// lines that parse, and a history line is never written half.
void TestCliWrite::resultsThatCannotBeWritten()
{
    QFETCH(QString, where);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    CliProcess cli;
    QString history = cli.historyPath();
    QByteArray historyBefore;
    // Declared after cli, so it is destroyed first, while the folder that contains it still
    // exists.
    SmallFileSystem disk(cli.folder() + QStringLiteral("/small"));
    // The value -1 means no pipe was made; the close after the start relies on it.
    int pipeEnds[2] = {-1, -1};
    if (where == u"stdout full") {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        cli.process().setStandardOutputFile(QStringLiteral("/dev/full"));
    } else if (where == u"stdout closed") {
        // With the read end closed at once, a write to the other end fails with EPIPE, the "Broken
        // pipe" in the expected message.
        QVERIFY(::pipe(pipeEnds) == 0);
        ::close(pipeEnds[0]);
        const int writeEnd = pipeEnds[1];
        // The modifier runs in the child before the program is loaded, so the child's standard
        // output is replaced and the test's own is untouched.
        cli.process().setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    } else {
        if (!disk.mounted())
            QSKIP(disk.why());
        cli.setVariable(QStringLiteral("XDG_DATA_HOME"), cli.folder() + QStringLiteral("/small"));
        history = cli.folder() + QStringLiteral("/small/ombrel/history.jsonl");
        // One earlier entry, and room for less than another.
        QVERIFY(QDir().mkpath(QFileInfo(history).path()));
        historyBefore = R"({"time":"2026-05-04T09:12:44.000+02:00","port":1,"device":"/dev/ttyS0",)"
                        R"("command":"reset","outcome":"'T' and '9' sent","exit":0})"
                        "\n";
        // Newlines pad the file to 3996 bytes, 100 short of 4096. With the rest of the disk
        // filled, a new line can begin to fit but not end, which is the case to be undone.
        historyBefore += QByteArray(4096 - historyBefore.size() - 100, '\n');
        QFile file(history);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(historyBefore), historyBefore.size());
        // Closed before the disk is filled, so that these bytes already have their place on it.
        file.close();
        QVERIFY(disk.fill());
    }
    error.replace(QStringLiteral("HISTORY"), history);

    UnitProcess unit;
    QVERIFY(unit.start({"--settings", "120,5,1,70,85,15"}));
    QVERIFY(cli.start({"write", "99,7,no,65,75,20"}, unit.linkPath()));
    // The child took its copy when it started, so the test's copy can go now; closing it earlier
    // would leave the child nothing to duplicate.
    if (pipeEnds[1] >= 0)
        ::close(pipeEnds[1]);
    const CliResult result = cli.finish();
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.err, error);
    QVERIFY(unit.waitForOutputLine(QStringLiteral("settings 99,7,0,65,75,20")));

    if (where == u"history full") {
        // As it was: the part of the new line that fitted was taken back.
        QCOMPARE(fileBytes(history), historyBefore);
        // Standard output works in this row, so the result is printed although the history line
        // was lost.
        QCOMPARE(result.out, QStringLiteral("verified: the unit on COM1 (%1) holds "
                                            "99,7,no,65,75,20 (it held 120,5,yes,70,85,15)\n")
                                 .arg(unit.linkPath()));
        return;
    }
    // The line was kept before the result could not be printed.
    const QStringList lines = cli.historyLines();
    QCOMPARE(lines.size(), 1);
    const QJsonObject entry = historyEntry(lines.constFirst());
    QCOMPARE(entry.value("outcome").toString(), QStringLiteral("verified"));
    // The entry says 0 while the process ended with 6: the line was complete before printing
    // failed, and it records the write, not the printing.
    QCOMPARE(entry.value("exit").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestCliWrite)
#include "test_cli_write.moc"
