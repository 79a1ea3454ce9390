// ombrel-cli read against the simulated unit: the settings by name and as JSON, the set-up's and
// the download's bytes and pacing, a download that falls short, a unit that never answers, a
// port that cannot be opened, and Ctrl-C during the set-up.

#include <QTest>

#include <algorithm>
#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CliEndToEnd.h"
#include "support/PseudoTerminal.h"

using namespace WireBytes;

class TestCliRead : public QObject
{
    Q_OBJECT

private slots:
    void readsSettingsByName();
    void readsSettingsAsJson();
    void pollsUntilTheUnitAnswers();
    void incompleteDownloadNamesWhatIsMissing();
    void givesUpAfterTheFiftiethPoll();
    void missingPort();
    void busyPort();
    void portWithoutPermission_data();
    void portWithoutPermission();
    void ctrlCStopsTheSetUp();
};

void TestCliRead::readsSettingsByName()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--settings", "12,34,1,70,80,25"}));
    CliProcess cli;
    const CliResult result = cli.run({"read"}, unit.linkPath());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("calibration 12\nlock-delay 34\nrelock-after-stop yes\n"
                                        "alarm-1 70\nalarm-2 80\nlock-speed 25\n"));
    QCOMPARE(result.err, QString()); // no progress when standard error is not a terminal

    // The window's set-up and download: a poll answered by 'C', then 'R' and an acknowledgement
    // after each of the first five settings, 200 ms apart.
    const QList<LoggedByte> log = unit.loggedBytes();
    QCOMPARE(valuesOf(log, true),
             QList<quint8>({Poll, ReadParameters, Poll, Poll, Poll, Poll, Poll}));
    QCOMPARE(valuesOf(log, false), QList<quint8>({Connected, 12, 34, 1, 70, 80, 25}));
    const QList<double> download = timesOf(fromFirst(log, ReadParameters), true);
    qInfo("read: acknowledgements every %s ms", qPrintable(describeTimes(spacings(download))));
    const QByteArray miss = scheduleFromBytesMiss(download, DownloadTickMs);
    QVERIFY2(miss.isEmpty(), miss);
    // Nothing is written by a read, so it leaves no history.
    QVERIFY(cli.historyLines().isEmpty());
}

void TestCliRead::readsSettingsAsJson()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--settings", "0,255,0,1,2,3"}));
    CliProcess cli;
    const CliResult result = cli.run({"read", "--json"}, unit.linkPath());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("{\n  \"calibration\": 0,\n  \"lock-delay\": 255,\n"
                                        "  \"relock-after-stop\": false,\n  \"alarm-1\": 1,\n"
                                        "  \"alarm-2\": 2,\n  \"lock-speed\": 3\n}\n"));
}

void TestCliRead::pollsUntilTheUnitAnswers()
{
    // The unit answers the third poll; polls leave 400 ms apart.
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "3"}));
    CliProcess cli;
    const CliResult result = cli.run({"read"}, unit.linkPath());
    QCOMPARE(result.exitCode, 0);
    const QList<LoggedByte> setUp = untilFirst(unit.loggedBytes(), ReadParameters);
    QCOMPARE(valuesOf(setUp, true), QList<quint8>({Poll, Poll, Poll}));
    const QList<double> polls = timesOf(setUp, true);
    qInfo("set-up: polls every %s ms", qPrintable(describeTimes(spacings(polls))));
    const QByteArray miss = scheduleFromBytesMiss(polls, PollSpacingMs);
    QVERIFY2(miss.isEmpty(), miss);
}

void TestCliRead::incompleteDownloadNamesWhatIsMissing()
{
    // The unit falls silent after 'C' and three settings.
    UnitProcess unit;
    QVERIFY(unit.start({"--mute-after", "4"}));
    CliProcess cli;
    const CliResult result = cli.run({"read"}, unit.linkPath());
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: Download incomplete, 3 of 6 received: "
                                        "alarm-1, alarm-2, lock-speed did not arrive\n"));
    // The window's download all the same: five acknowledgements.
    QCOMPARE(valuesOf(fromFirst(unit.loggedBytes(), ReadParameters), true),
             QList<quint8>({ReadParameters, Poll, Poll, Poll, Poll, Poll}));
}

void TestCliRead::givesUpAfterTheFiftiethPoll()
{
    // A unit whose power was not cycled ignores polls: 50 of them, 400 ms apart, then the
    // window's text.
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "off"}));
    CliProcess cli;
    QVERIFY(cli.start({"read"}, unit.linkPath()));
    const CliResult result = cli.finish(40000);
    const double ended = monotonicNowMs();
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err,
             QStringLiteral("ombrel-cli: Error connecting did you cycle power? (COM1, %1: 50 "
                            "polls)\n")
                 .arg(unit.linkPath()));
    QVERIFY(unit.waitForLogged(true, Poll, 50, 2000)); // the unit may log the last one later
    const QList<double> polls = timesOf(unit.loggedBytes(), true);
    QCOMPARE(polls.size(), 50);
    QCOMPARE(valuesOf(unit.loggedBytes(), true), QList<quint8>(50, Poll));
    // Over 20 s a busy machine makes a tick late now and then; the timer does not drift, so every
    // poll is held to its schedule, and the 49 gaps' median to the period.
    QList<double> gaps = spacings(polls);
    std::sort(gaps.begin(), gaps.end());
    const double span = polls.constLast() - polls.constFirst();
    qInfo("give-up: 49 gaps from %.1f to %.1f ms, median %.1f ms; 50 polls over %.1f ms",
          gaps.constFirst(), gaps.constLast(), median(gaps), span);
    const QByteArray miss = scheduleFromBytesMiss(polls, PollSpacingMs);
    QVERIFY2(miss.isEmpty(), miss);
    // It ends right after the 50th poll: the reply to it is not waited for.
    QVERIFY2(ended - polls.constLast() < 1000, qPrintable(QString::number(ended - polls.last())));
}

void TestCliRead::missingPort()
{
    CliProcess cli;
    const QString nowhere = cli.folder() + QStringLiteral("/ttyUSB9");
    const CliResult result = cli.run({"--device", nowhere, "read"});
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: Could not open Port 1: Nothing at %1: is the "
                                        "cable or its adapter plugged in?\n")
                             .arg(nowhere));
}

void TestCliRead::busyPort()
{
    // One ombrel-cli watches the speed; a second one cannot have the port meanwhile.
    UnitProcess unit;
    QVERIFY(unit.start({"--speed", "30"}));
    CliProcess watching;
    QVERIFY(watching.start({"speed", "--seconds", "4"}, unit.linkPath()));
    QVERIFY(watching.process().waitForReadyRead(3000)); // its first speed line
    CliProcess cli;
    const CliResult result = cli.run({"--port", "2", "--device", unit.linkPath(), "read"});
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: Could not open Port 2: No access to %1: "
                                        "in use by ombrel-cli (process %2)\n")
                             .arg(unit.linkPath())
                             .arg(watching.process().processId()));
    QCOMPARE(watching.finish().exitCode, 0);
    QCOMPARE(timesOf(unit.loggedBytes(), true).size(), 0);
}

void TestCliRead::portWithoutPermission_data()
{
    QTest::addColumn<bool>("groupMayOpen");
    QTest::addColumn<QString>("error"); // %1: the device

    QTest::newRow("only its owner")
        << false
        << "ombrel-cli: Could not open Port 1: No access to %1: only its owner, root, may open "
           "it\nPort 1 is %1, which you may not use.\n\nOnly its owner, root, may use it: its "
           "group, dialout, may not, so joining that group would not help. Ask whoever looks "
           "after this computer to let you use the device.\n";
    QTest::newRow("only its group")
        << true
        << "ombrel-cli: Could not open Port 1: No access to %1: only members of the group "
           "dialout may open it\nPort 1 is %1, which you may not use.\n\nOnly members of the "
           "group dialout may use it. To add yourself to that group, type this command in a "
           "terminal (it needs administrator rights and asks for your password):\n\nsudo "
           "usermod -aG dialout \"$USER\"\n\nThen log out and log in again: the new group "
           "counts from your next login.\n";
}

// A serial line that is root's and its group's, as on Debian, opened by a user who is in
// neither: the test runs ombrel-cli as nobody (from root, as CI runs; as an ordinary user the
// test cannot give a device away and does not run).
void TestCliRead::portWithoutPermission()
{
    QFETCH(bool, groupMayOpen);
    QFETCH(QString, error);
    if (::geteuid() != 0)
        QSKIP("only root can make a device another user may not open, and run as that user");
    const struct group *dialout = ::getgrnam("dialout");
    QVERIFY(dialout);
    PseudoTerminal line;
    QVERIFY(line.isValid());
    const QByteArray device = QFile::encodeName(line.slavePath());
    QCOMPARE(::chown(device.constData(), 0, dialout->gr_gid), 0);
    QCOMPARE(::chmod(device.constData(), groupMayOpen ? 0660 : 0600), 0);

    CliProcess cli;
    cli.setLauncher({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    const CliResult result = cli.run({"--device", line.slavePath(), "read"});
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, error.arg(line.slavePath()));
    QVERIFY(line.receive(1, 200).isEmpty()); // nothing reached the line
}

void TestCliRead::ctrlCStopsTheSetUp()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--answer-poll", "never", "--speed", "off"}));
    CliProcess cli;
    QVERIFY(cli.start({"read"}, unit.linkPath()));
    QVERIFY(unit.waitForLogged(true, Poll, 3));
    // Right after a poll, so that the next one is due 400 ms after it; the line is watched for
    // longer than that while the program is still running, or has just ended.
    const double interrupted = monotonicNowMs();
    ::kill(static_cast<pid_t>(cli.process().processId()), SIGINT);
    QTest::qWait(2 * PollSpacingMs);
    const CliResult result = cli.finish(5000);
    QCOMPARE(result.exitCode, 130);
    QCOMPARE(result.err,
             QStringLiteral("ombrel-cli: interrupted: Set-up stopped: port 1 closed\n"));
    // No poll after Ctrl-C: the last one left before it.
    const QList<double> polls = timesOf(unit.loggedBytes(), true);
    QVERIFY(polls.size() >= 3);
    QVERIFY2(polls.constLast() < interrupted,
             qPrintable(QStringLiteral("a poll %1 ms after Ctrl-C")
                            .arg(polls.constLast() - interrupted, 0, 'f', 1)));
}

QTEST_GUILESS_MAIN(TestCliRead)
#include "test_cli_read.moc"
