// ombrel-cli speed against the simulated unit: one line a second with the window's mph and Hz,
// the same in the CSV file, Ctrl-C as the way to end it, and a note when no speed comes.

#include <QFile>
#include <QTest>

#include <cmath>
#include <csignal>

#include "CliEndToEnd.h"

namespace {

// The mph and Hz of a printed line: "18:02:21 UTC  16 Dec 2026  20 mph  44 Hz".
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

} // namespace

class TestCliSpeed : public QObject
{
    Q_OBJECT

private slots:
    void oneLineASecond();
    void ctrlCEndsCleanly();
    void saysWhyNoSpeedComes();
};

void TestCliSpeed::oneLineASecond()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "20,40,60"}));
    CliProcess cli;
    const QString csv = cli.folder() + QStringLiteral("/speed.csv");
    const CliResult result =
        cli.run({"speed", "--seconds", "5", "--csv", csv}, unit.linkPath(), 15000);
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = linesOf(result.out);
    QCOMPARE(lines.size(), 5);

    // The window's displays: the frequency is 2.2 Hz per mph, rounded down. A first tick may
    // come before the unit's first report and show 0 mph; then the unit's speeds follow in turn
    // (a tick that finds nothing shows the last speed again).
    QList<int> speeds;
    for (const QString &line : lines) {
        const auto [mph, hz] = speedOf(line);
        QVERIFY2(mph >= 0, qPrintable(line));
        QCOMPARE(hz, int(std::floor(mph * 2.2)));
        if (mph != 0 && (speeds.isEmpty() || speeds.constLast() != mph))
            speeds << mph;
    }
    QVERIFY2(speeds.size() >= 3, qPrintable(result.out));
    const QList<int> cycle = {20, 40, 60};
    const qsizetype start = cycle.indexOf(speeds.constFirst());
    for (qsizetype i = 0; i < speeds.size(); ++i)
        QCOMPARE(speeds[i], cycle[(start + i) % cycle.size()]);

    // The CSV file: the same speeds, with times a second apart.
    const QStringList rows = fileLines(csv);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.constFirst(), QStringLiteral("time,mph,hz"));
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        const QStringList cells = rows[i + 1].split(u',');
        QCOMPARE(cells.size(), 3);
        const QDateTime time = QDateTime::fromString(cells[0], Qt::ISODateWithMs);
        QVERIFY2(time.isValid(), qPrintable(cells[0]));
        times << double(time.toMSecsSinceEpoch());
        QCOMPARE(std::pair(cells[1].toInt(), cells[2].toInt()), speedOf(lines[i]));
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
    QVERIFY2(rows.constLast().endsWith(QStringLiteral(",42,92")), qPrintable(rows.constLast()));
}

void TestCliSpeed::saysWhyNoSpeedComes()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "off"}));
    CliProcess cli;
    const CliResult result = cli.run({"speed", "--seconds", "3"}, unit.linkPath(), 10000);
    QCOMPARE(result.exitCode, 0);
    for (const QString &line : linesOf(result.out))
        QVERIFY2(line.endsWith(QStringLiteral("  0 mph  0 Hz")), qPrintable(line));
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: no speed from the unit for 3 s: it reports "
                                        "its speed only in its normal mode, after power-up or a "
                                        "reset, not once connected by read or write\n"));
}

QTEST_GUILESS_MAIN(TestCliSpeed)
#include "test_cli_speed.moc"
