// Bad input to ombrel-cli, as a table: every row ends with exit status 2 and a message that names
// the value (escaped) and the rule, the port is never opened, so the unit's byte log stays empty
// and a COM1 that leads nowhere changes nothing, and no history is written.

#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include "CliEndToEnd.h"

// One unit and one CliProcess serve the whole table. Neither is replaced between rows, so a
// history file left behind by one row also fails the rows after it.
class TestCliBadInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rejected_data();
    void rejected();

private:
    UnitProcess m_unit;
    CliProcess m_cli;
};

void TestCliBadInput::initTestCase()
{
    // The log holds bytes of both directions and rejected() wants it empty, so the unit must not
    // send speed reports of its own accord.
    QVERIFY(m_unit.start({"--speed", "off"}));
    // Input for the write --from rows, which name these files. In twice.json both values of
    // lock-delay, 5 and 50, are in range, so only the repetition can be at fault. In escape.json
    // the escape character is spelled as a JSON escape: the file itself is plain text, and the
    // control character appears only once the JSON is parsed.
    const QList<std::pair<const char *, QByteArray>> files = {
        {"not-json.json", "calibration 120\n"},
        {"list.json", "[120, 5, true, 70, 85, 15]\n"},
        {"short.json", "{\"calibration\": 120, \"lock-delay\": 5, \"relock-after-stop\": true, "
                       "\"alarm-1\": 70, \"alarm-2\": 85}\n"},
        {"too-big.json", "{\"calibration\": 120, \"lock-delay\": 5, \"relock-after-stop\": true, "
                         "\"alarm-1\": 70, \"alarm-2\": 850, \"lock-speed\": 15}\n"},
        {"twice.json",
         "{\"calibration\": 120, \"lock-delay\": 5, \"relock-after-stop\": true, "
         "\"alarm-1\": 70, \"alarm-2\": 85, \"lock-speed\": 15, \"lock-delay\": 50}\n"},
        {"escape.json", "{\"calibration\": 120, \"x\\u001b[31m\": 5}\n"},
    };
    // Each file is closed, and so flushed, at the end of its pass, before a row can read it.
    for (const auto &[name, text] : files) {
        QFile file(m_cli.folder() + u'/' + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Nothing ever opens this pipe for reading, which the named pipe row depends on.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(m_cli.folder() + QStringLiteral("/pipe")).constData(), 0644), 0);
}

// Each row breaks one rule and keeps the rest of its input valid where it can, so the message can
// only be about that rule. The message column leaves out the program's name and the final line
// break, which rejected() adds before it compares the whole text.
void TestCliBadInput::rejected_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // FOLDER stands for the test's folder

    const QString number = QStringLiteral("must be a whole number from 0 to 255");
    const QString nothing = QStringLiteral("; nothing was sent");
    // 256 is the first value that no longer fits in a byte.
    QTest::newRow("above 255") << QStringList{"write", "120,5,yes,70,85,256"}
                               << "lock-speed \"256\": " + number + nothing;
    QTest::newRow("negative") << QStringList{"write", "120,-5,yes,70,85,15"}
                              << "lock-delay \"-5\": " + number + nothing;
    // Ten digits past a 32-bit conversion, which would read them as 0 or 255.
    QTest::newRow("2^32") << QStringList{"write", "4294967296,5,yes,70,85,15"}
                          << "calibration \"4294967296\": " + number + nothing;
    // 4294967551 is 4294967296 + 255, so its low 32 bits alone would pass as 255.
    QTest::newRow("2^32 + 255") << QStringList{"write", "120,5,yes,70,85,4294967551"}
                                << "lock-speed \"4294967551\": " + number + nothing;
    // Cut to 32 bits this is 1410065407, which is out of range as well; the message must still
    // quote the ten digits as given.
    QTest::newRow("ten nines") << QStringList{"write", "120,5,yes,70,85,9999999999"}
                               << "lock-speed \"9999999999\": " + number + nothing;
    QTest::newRow("not a number") << QStringList{"write", "120,5,yes,high,85,15"}
                                  << "alarm-1 \"high\": " + number + nothing;
    // Cutting off the fraction would give 85, a valid setting, so the text must be refused rather
    // than rounded.
    QTest::newRow("fraction") << QStringList{"write", "120,5,yes,70,85.5,15"}
                              << "alarm-2 \"85.5\": " + number + nothing;
    // The leading comma still makes six values, the first one empty, so the complaint is about the
    // value and not about the count.
    QTest::newRow("empty value") << QStringList{"write", ",5,yes,70,85,15"}
                                 << "calibration \"\": " + number + nothing;
    QTest::newRow("flag") << QStringList{"write", "120,5,maybe,70,85,15"}
                          << "relock-after-stop \"maybe\": must be yes, no, 1 or 0" + nothing;
    // With a value missing or one too many, no single setting can be blamed, so the message quotes
    // the whole argument and its count.
    QTest::newRow("five values")
        << QStringList{"write", "120,5,yes,70,85"}
        << "write takes 6 values separated by commas, CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; "
           "\"120,5,yes,70,85\" has 5" +
               nothing;
    QTest::newRow("seven values")
        << QStringList{"write", "120,5,yes,70,85,15,15"}
        << "write takes 6 values separated by commas, CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; "
           "\"120,5,yes,70,85,15,15\" has 7" +
               nothing;
    QTest::newRow("missing file") << QStringList{"write", "--from", "FOLDER/none.json"}
                                  << "cannot read FOLDER/none.json: No such file or directory" +
                                         nothing;
    QTest::newRow("not JSON") << QStringList{"write", "--from", "FOLDER/not-json.json"}
                              << "FOLDER/not-json.json is not JSON: illegal value at character 1" +
                                     nothing;
    // The list holds six good values in the right order, and is refused all the same because
    // nothing in it names the settings.
    QTest::newRow("JSON list") << QStringList{"write", "--from", "FOLDER/list.json"}
                               << "FOLDER/list.json must hold one JSON object with the six "
                                  "settings, as read --json prints it" +
                                      nothing;
    QTest::newRow("JSON short of a setting")
        << QStringList{"write", "--from", "FOLDER/short.json"}
        << "FOLDER/short.json has no lock-speed (it needs all six: calibration, lock-delay, "
           "relock-after-stop, alarm-1, alarm-2, lock-speed)" +
               nothing;
    // The value is a JSON number here, so the message shows it without quotes and names the file
    // it came from.
    QTest::newRow("JSON above 255") << QStringList{"write", "--from", "FOLDER/too-big.json"}
                                    << "alarm-2 in FOLDER/too-big.json is 850: " + number + nothing;
    // The last of the two would be taken, and the unit verified as holding it.
    QTest::newRow("JSON names a setting twice")
        << QStringList{"write", "--from", "FOLDER/twice.json"}
        << "FOLDER/twice.json gives lock-delay twice: each setting must be given once" + nothing;
    // The message must show the escape character as the four printable characters \x1b, so that
    // the terminal does not act on it.
    QTest::newRow("JSON unknown setting with an escape sequence")
        << QStringList{"write", "--from", "FOLDER/escape.json"}
        << "FOLDER/escape.json: unknown setting \"x\\x1b[31m\" (the settings are calibration, "
           "lock-delay, relock-after-stop, alarm-1, alarm-2, lock-speed)" +
               nothing;
    // Two control characters, one at each end of the value, must both come out escaped. The value
    // has no comma, so the count stays at six.
    QTest::newRow("value with an escape sequence")
        << QStringList{"write", "120,5,yes,\x1b]0;owned\x07,85,15"}
        << "alarm-1 \"\\x1b]0;owned\\x07\": " + number + nothing;
    QTest::newRow("write without values")
        << QStringList{"write"}
        << QStringLiteral("write needs the six settings: write CAL,DELAY,RELOCK,ALARM1,ALARM2,"
                          "LOCKSPEED or write --from FILE");
    // rejected() gives no input file, so standard input is a closed pipe and not a terminal.
    QTest::newRow("reset unconfirmed")
        << QStringList{"reset"}
        << QStringLiteral("reset asks for confirmation at the terminal, and standard input is "
                          "not one: give --yes to reset without asking; nothing was sent");
    QTest::newRow("unknown command")
        << QStringList{"flash"}
        << QStringLiteral("unknown command \"flash\" (the commands are read, write, reset, "
                          "speed, ports, history, doctor)");
    // U+009B is a single character that can stand for ESC and [ together. It lies above the ASCII
    // range, so escaping only the characters below a space would let it through.
    QTest::newRow("unknown command with an escape sequence")
        << QStringList{QStringLiteral("\x1b[2J\u009b")}
        << QStringLiteral("unknown command \"\\x1b[2J\\x9b\" (the commands are read, write, reset, "
                          "speed, ports, history, doctor)");
    QTest::newRow("unknown option")
        << QStringList{"read", "--all"} << QStringLiteral("unknown option --all");
    QTest::newRow("unknown option with an escape sequence")
        << QStringList{"read", "--a\x1b[8m"} << QStringLiteral("unknown option --a\\x1b[8m");
    // 0 is just below the lowest COM number accepted.
    QTest::newRow("port 0") << QStringList{"--port", "0", "read"}
                            << QStringLiteral("--port \"0\": must be a COM number from 1 to 256");
    // The -3 must be taken as the value of --seconds, although it begins like an option.
    QTest::newRow("seconds") << QStringList{"speed", "--seconds", "-3"}
                             << QStringLiteral("--seconds \"-3\": must be a whole number of "
                                               "seconds, 1 or more");
    // The folder named none is never created, so the file cannot be either.
    QTest::newRow("CSV nowhere") << QStringList{"speed", "--csv", "FOLDER/none/speed.csv"}
                                 << QStringLiteral("cannot write FOLDER/none/speed.csv: No such "
                                                   "file or directory; nothing was started");
    // Opening a pipe for writing waits for a reader: the program would hold the port until
    // killed.
    QTest::newRow("CSV a named pipe")
        << QStringList{"speed", "--seconds", "1", "--csv", "FOLDER/pipe"}
        << QStringLiteral("cannot write FOLDER/pipe: it is a named pipe, not a file; nothing was "
                          "started");
    QTest::newRow("CSV a folder") << QStringList{"speed", "--csv", "FOLDER"}
                                  << QStringLiteral("cannot write FOLDER: it is a folder; nothing "
                                                    "was started");
    // Opening /dev/null for writing would succeed, so only a look at what kind of file it is can
    // refuse it.
    QTest::newRow("CSV a device") << QStringList{"speed", "--csv", "/dev/null"}
                                  << QStringLiteral("cannot write /dev/null: it is a device, not "
                                                    "a file; nothing was started");
    // The path is escaped in the message only; the system's reason after it stays as it is.
    QTest::newRow("CSV with an escape sequence")
        << QStringList{"speed", "--csv", "FOLDER/\x1b[2J/speed.csv"}
        << QStringLiteral("cannot write FOLDER/\\x1b[2J/speed.csv: No such file or directory; "
                          "nothing was started");
}

// Runs the same arguments twice, first with COM1 leading to the live unit and then with it leading
// nowhere, and expects the same refusal both times.
void TestCliBadInput::rejected()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // QFETCH made local copies, so putting in the real folder leaves the table's row as it was.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("FOLDER"), m_cli.folder());
    message.replace(QStringLiteral("FOLDER"), m_cli.folder());

    // A program that hangs, for instance on the named pipe, is killed after 10 s and reports -1,
    // which fails the next check.
    const CliResult result = m_cli.run(arguments, m_unit.linkPath(), 10000);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    // The whole text is compared, so an extra warning or a second message fails the row too.
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: ") + message + u'\n');
    QCOMPARE(m_unit.loggedBytes().size(), 0);
    QVERIFY(!QFile::exists(m_cli.historyPath()));

    // Refused before the port: where COM1 leads does not matter (an open would fail with 3).
    const CliResult nowhere = m_cli.run(arguments, QString(), 10000);
    QCOMPARE(nowhere.exitCode, 2);
    // The message must not depend on the port, so it has to match the first run's exactly.
    QCOMPARE(nowhere.err, result.err);
}

QTEST_GUILESS_MAIN(TestCliBadInput)
#include "test_cli_badinput.moc"
