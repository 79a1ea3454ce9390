// ombrel-cli speed against the simulated unit: one line a second with the window's mph and Hz,
// the same in the CSV file, a second without a speed shown as a gap, Ctrl-C as the way to end
// it, a note when no speed comes, and a CSV file that cannot be written or must not be touched.

#include <QFile>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "CliEndToEnd.h"
#include "FullDisk.h"

namespace {

// The mph and Hz of a printed line: "18:02:21 UTC  16 Dec 2026  20 mph  44 Hz"; -1, -1 for
// anything else.
std::pair<int, int> speedOf(const QString &line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 4 || words.at(words.size() - 3) != u"mph" || words.constLast() != u"Hz")
        return {-1, -1};
    return {words.at(words.size() - 4).toInt(), words.at(words.size() - 2).toInt()};
}

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return linesOf(QString::fromUtf8(file.readAll()));
}

const QString NoSpeed = QStringLiteral("  no speed received");

} // namespace

class TestCliSpeed : public QObject
{
    Q_OBJECT

private slots:
    void oneLineASecond();
    void ctrlCEndsCleanly();
    void saysWhyNoSpeedComes();
    void csvThatCannotBeWritten();
    void existingCsvUntouchedWhenThePortDoesNotOpen();
    void standardOutputClosedEarly();
};

void TestCliSpeed::oneLineASecond()
{
    // Speeds whose Hz (2.2 per mph, rounded down) differ from the product rounded to nearest:
    // 3 mph is 6.6 Hz, 48 mph 105.6 Hz, 9 mph 19.8 Hz.
    const QMap<int, int> hzOf = {{3, 6}, {48, 105}, {9, 19}};
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "3,48,9"}));
    CliProcess cli;
    const QString csv = cli.folder() + QStringLiteral("/speed.csv");
    const CliResult result =
        cli.run({"speed", "--seconds", "5", "--csv", csv}, unit.linkPath(), 15000);
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = linesOf(result.out);
    QCOMPARE(lines.size(), 5);

    // The window's displays. A tick may come before the unit's report of that second (the first
    // one may): it says no speed came. The unit's speeds follow in turn.
    QList<int> speeds;
    for (const QString &line : lines) {
        if (line.endsWith(NoSpeed))
            continue;
        const auto [mph, hz] = speedOf(line);
        QVERIFY2(hzOf.contains(mph), qPrintable(line));
        QCOMPARE(hz, hzOf.value(mph));
        speeds << mph;
    }
    QVERIFY2(speeds.size() >= 3, qPrintable(result.out));
    const QList<int> cycle = {3, 48, 9};
    const qsizetype start = cycle.indexOf(speeds.constFirst());
    for (qsizetype i = 0; i < speeds.size(); ++i)
        QCOMPARE(speeds[i], cycle[(start + i) % cycle.size()]);

    // The CSV file: the same speeds, with times a second apart.
    const QStringList rows = fileLines(csv);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.constFirst(), QStringLiteral("time,mph,hz,received"));
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        const QStringList cells = rows[i + 1].split(u',');
        QCOMPARE(cells.size(), 4);
        const QDateTime time = QDateTime::fromString(cells[0], Qt::ISODateWithMs);
        QVERIFY2(time.isValid(), qPrintable(cells[0]));
        times << double(time.toMSecsSinceEpoch());
        if (lines[i].endsWith(NoSpeed)) {
            QCOMPARE(cells.mid(1), QStringList({"", "", "no"}));
        } else {
            const auto [mph, hz] = speedOf(lines[i]);
            QCOMPARE(cells.mid(1), QStringList({QString::number(mph), QString::number(hz), "yes"}));
        }
    }
    qInfo("speed: ticks every %s ms", qPrintable(describeTimes(spacings(times))));
    const QByteArray miss = scheduleFromBytesMiss(times, SpeedTickMs);
    QVERIFY2(miss.isEmpty(), miss);

    // Watching the speed sends nothing.
    QCOMPARE(timesOf(unit.loggedBytes(), true).size(), 0);
}

void TestCliSpeed::ctrlCEndsCleanly()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "42"}));
    CliProcess cli;
    const QString csv = cli.folder() + QStringLiteral("/speed.csv");
    QVERIFY(cli.start({"speed", "--csv", csv}, unit.linkPath()));
    QTRY_VERIFY_WITH_TIMEOUT(fileLines(csv).size() >= 3, 5000);
    ::kill(static_cast<pid_t>(cli.process().processId()), SIGINT);
    const CliResult result = cli.finish(5000);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    const QStringList rows = fileLines(csv);
    QCOMPARE(rows.size(), linesOf(result.out).size() + 1);
    QVERIFY2(rows.constLast().endsWith(QStringLiteral(",42,92,yes")), qPrintable(rows.constLast()));
}

void TestCliSpeed::saysWhyNoSpeedComes()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "off"}));
    CliProcess cli;
    const QString csv = cli.folder() + QStringLiteral("/speed.csv");
    const CliResult result =
        cli.run({"speed", "--seconds", "3", "--csv", csv}, unit.linkPath(), 10000);
    QCOMPARE(result.exitCode, 0);
    // Each second says that nothing came, in the lines and in the file: a log shows its gaps.
    QCOMPARE(linesOf(result.out).size(), 3);
    for (const QString &line : linesOf(result.out))
        QVERIFY2(line.endsWith(NoSpeed), qPrintable(line));
    const QStringList rows = fileLines(csv);
    QCOMPARE(rows.size(), 4);
    for (const QString &row : rows.mid(1))
        QVERIFY2(row.endsWith(QStringLiteral(",,,no")), qPrintable(row));
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: no speed from the unit for 3 s: it reports "
                                        "its speed only in its normal mode, after power-up or a "
                                        "reset, not once connected by read or write\n"));
}

// A CSV file that cannot take a row: a regular file on a full disk (a device such as /dev/full
// is refused before the port opens).
void TestCliSpeed::csvThatCannotBeWritten()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "42"}));
    CliProcess cli;
    SmallFileSystem disk(cli.folder() + QStringLiteral("/small"));
    if (!disk.mounted())
        QSKIP(disk.why());
    QVERIFY(disk.fill());
    const QString csv = cli.folder() + QStringLiteral("/small/speed.csv");
    const CliResult result =
        cli.run({"speed", "--seconds", "5", "--csv", csv}, unit.linkPath(), 15000);
    QCOMPARE(result.exitCode, 6);
    // The first line is printed, then the row that cannot be written ends the watch.
    QCOMPARE(linesOf(result.out).size(), 1);
    QCOMPARE(result.err,
             QStringLiteral("ombrel-cli: cannot write %1: No space left on device\n").arg(csv));
}

void TestCliSpeed::existingCsvUntouchedWhenThePortDoesNotOpen()
{
    CliProcess cli;
    const QString csv = cli.folder() + QStringLiteral("/drive.csv");
    const QByteArray drive = "time,mph,hz,received\n2026-05-04T09:12:44.000+02:00,42,92,yes\n";
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(drive);
    file.close();
    const QDateTime modified = QFileInfo(csv).lastModified();

    const CliResult result = cli.run({"speed", "--csv", csv}); // COM1 leads nowhere
    QCOMPARE(result.exitCode, 3);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), drive);
    QCOMPARE(QFileInfo(csv).lastModified(), modified);
}

void TestCliSpeed::standardOutputClosedEarly()
{
    // A reader that has gone away (ombrel-cli speed | head -1): the next line cannot be written,
    // which ends the watch with 6 and says why.
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "42"}));
    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    ::close(ends[0]);
    CliProcess cli;
    cli.process().setChildProcessModifier([ends] { ::dup2(ends[1], STDOUT_FILENO); });
    QVERIFY(cli.start({"speed", "--seconds", "5"}, unit.linkPath()));
    ::close(ends[1]);
    const CliResult result = cli.finish(15000);
    QCOMPARE(result.exitCode, 6);
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: cannot write the output: Broken pipe\n"));
}

QTEST_GUILESS_MAIN(TestCliSpeed)
#include "test_cli_speed.moc"
