// ombrel-cli doctor on real lines: a pseudo-terminal another program holds open, one whose far
// end sends back what it reads, a silent one, ombrel-unit answering, making noise or reporting
// its speed only, and a device that is not there; the JSON report read back.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "CliProcess.h"
#include "support/PseudoTerminal.h"
#include "UnitProcess.h"

namespace {

enum class Line
{
    HeldOpen, // a pseudo-terminal that sleep holds open
    Echoing,  // a pseudo-terminal whose far end writes back what it reads
    Silent,   // a pseudo-terminal nobody writes to
    Unit,     // ombrel-unit with the row's options
    Missing,  // a path with nothing at it
};

} // namespace

Q_DECLARE_METATYPE(Line)

class TestCliDoctor : public QObject
{
    Q_OBJECT

private slots:
    void finds_data();
    void finds();
    void json();
    void badUsage_data();
    void badUsage();
};

void TestCliDoctor::finds_data()
{
    QTest::addColumn<Line>("line");
    QTest::addColumn<QStringList>("unitOptions");
    QTest::addColumn<bool>("probe");
    QTest::addColumn<int>("exitCode");
    // One line of what it prints; <dev> is the device, <pid> the holder's process id.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("pollsSent"); // polls the far end of a pseudo-terminal reads; -1: any

    QTest::newRow("held open by another program")
        << Line::HeldOpen << QStringList() << false << 1
        << "problem: sleep (process <pid>) has <dev> open." << 0;
    QTest::newRow("an echoing line")
        << Line::Echoing << QStringList() << true << 1
        << "problem: Each of the 5 polls came back as '1', and nothing else: the line echoes "
           "what is sent, and the unit does not answer."
        << 5;
    QTest::newRow("a silent line") << Line::Silent << QStringList() << true << 1
                                   << "problem: Nothing came back to 5 polls in 2000 ms." << 5;
    QTest::newRow("nothing sent without --probe")
        << Line::Silent << QStringList() << false << 0
        << "ok:      No other program has <dev> open." << 0;
    QTest::newRow("the unit answers") << Line::Unit << QStringList() << true << 0
                                      << "ok:      The unit answered 'C' to poll 1." << -1;
    QTest::newRow("noise") << Line::Unit << QStringList{"--noise-every", "1"} << true << 1
                           << "problem: Noise came back: " << -1;
    QTest::newRow("speed reports only")
        << Line::Unit << QStringList{"--answer-poll", "never", "--speed", "20"} << true << 1
        << "problem: The unit sent " << -1;
    QTest::newRow("no such device") << Line::Missing << QStringList() << true << 3
                                    << "problem: COM1 is <dev>, and there is no such device." << -1;
}

void TestCliDoctor::finds()
{
    QFETCH(Line, line);
    QFETCH(QStringList, unitOptions);
    QFETCH(bool, probe);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    QFETCH(int, pollsSent);

    CliProcess cli;
    PseudoTerminal terminal;
    UnitProcess unit;
    QProcess holder;
    QString device;
    switch (line) {
    case Line::HeldOpen:
    case Line::Echoing:
    case Line::Silent:
        QVERIFY(terminal.isValid());
        device = terminal.slavePath();
        break;
    case Line::Unit:
        QVERIFY(unit.start(unitOptions));
        device = unit.linkPath();
        break;
    case Line::Missing:
        device = cli.folder() + QStringLiteral("/ttyUSB0");
        break;
    }
    if (line == Line::HeldOpen) {
        holder.setStandardInputFile(device);
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
    }

    QStringList arguments{"--device", device, "doctor"};
    if (probe)
        arguments << "--probe";
    QVERIFY(cli.start(arguments));
    QByteArray polls;
    QList<qint64> pollTimes; // when each poll was read, in ms
    QElapsedTimer clock;
    clock.start();
    while (cli.process().state() != QProcess::NotRunning) {
        const QByteArray bytes = terminal.isValid() ? terminal.receive(1, 5) : QByteArray();
        polls += bytes;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            pollTimes << clock.elapsed();
        if (line == Line::Echoing && !bytes.isEmpty())
            QVERIFY(terminal.send(bytes));
        if (!terminal.isValid())
            QTest::qWait(5);
    }
    const CliResult result = cli.finish();
    const qint64 holderId = holder.processId();
    if (line == Line::HeldOpen) {
        holder.kill();
        holder.waitForFinished();
    }

    expected.replace(QStringLiteral("<dev>"), device)
        .replace(QStringLiteral("<pid>"), QString::number(holderId));
    const QStringList printed = linesOf(result.out);
    const bool found = std::any_of(printed.cbegin(), printed.cend(),
                                   [&](const QString &text) { return text.startsWith(expected); });
    QVERIFY2(found, qPrintable(result.out + result.err));
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(printed.constLast().endsWith(exitCode == 0 ? "No problem found." : " found."),
             qPrintable(result.out));
    if (pollsSent >= 0)
        QCOMPARE(polls, QByteArray(pollsSent, '1'));
    // A poll every 400 ms, as the set-up sends them; the bytes are read every 5 ms or so, and a
    // tick may be some 15 ms late on a busy machine.
    for (qsizetype i = 1; i < pollTimes.size(); ++i) {
        const qint64 gap = pollTimes[i] - pollTimes[i - 1];
        QVERIFY2(gap >= 340 && gap <= 460, qPrintable(QStringLiteral("poll %1 came %2 ms after "
                                                                     "the one before")
                                                          .arg(i + 1)
                                                          .arg(gap)));
    }
}

// The report as JSON: every finding with its check, verdict, what was seen and what to do, and
// the problems counted.
void TestCliDoctor::json()
{
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    CliProcess cli;
    const CliResult result =
        cli.run({"--port", "2", "--device", terminal.slavePath(), "doctor", "--probe", "--json"});
    QCOMPARE(result.exitCode, 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject report = document.object();
    QCOMPARE(report.value("port").toInt(), 2);
    QCOMPARE(report.value("device").toString(), terminal.slavePath());

    const QJsonArray findings = report.value("findings").toArray();
    QVERIFY(findings.size() >= 4);
    int problems = 0;
    QStringList checks;
    for (const QJsonValue &value : findings) {
        const QJsonObject finding = value.toObject();
        QCOMPARE(finding.keys(), (QStringList{"advice", "check", "seen", "verdict"}));
        const QString verdict = finding.value("verdict").toString();
        QVERIFY2(QStringList({"ok", "note", "problem"}).contains(verdict), qPrintable(verdict));
        QVERIFY(!finding.value("seen").toString().isEmpty());
        // What to do is said for every problem, and never when all is well.
        if (verdict != "note")
            QCOMPARE(finding.value("advice").toString().isEmpty(), verdict == "ok");
        problems += verdict == "problem";
        checks << finding.value("check").toString();
    }
    QCOMPARE(report.value("problems").toInt(), problems);
    QCOMPARE(problems, 1);
    QCOMPARE(checks.constFirst(), "port");
    QCOMPARE(checks.constLast(), "probe");
    QVERIFY(checks.contains("in-use"));
    QVERIFY(checks.contains("access"));
    QCOMPARE(findings.last().toObject().value("seen").toString(),
             "Nothing came back to 5 polls in 2000 ms.");
}

void TestCliDoctor::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("an option of another command")
        << QStringList{"doctor", "--yes"} << "ombrel-cli: doctor does not take --yes\n";
    QTest::newRow("an argument") << QStringList{"doctor", "COM1"}
                                 << "ombrel-cli: doctor takes no argument \"COM1\"\n";
    QTest::newRow("--probe elsewhere")
        << QStringList{"read", "--probe"} << "ombrel-cli: read does not take --probe\n";
}

void TestCliDoctor::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    CliProcess cli;
    const CliResult result = cli.run(arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, message);
    QCOMPARE(result.out, QString());
}

QTEST_GUILESS_MAIN(TestCliDoctor)
#include "test_cli_doctor.moc"
