// ombrel-cli's parts without a unit: the settings as typed and as JSON, the command line, why a
// port would not open, and the history file.

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "CommandLine.h"
#include "History.h"
#include "serial/SioCodes.h"
#include "SettingsText.h"

using namespace UnitProtocol;

class TestCliParts : public QObject
{
    Q_OBJECT

private slots:
    void goodLists_data();
    void goodLists();
    void badLists_data();
    void badLists();
    void jsonRoundTrip();
    void badJson_data();
    void badJson();
    void missingFile();
    void differences();
    void commandLine_data();
    void commandLine();
    void badCommandLines_data();
    void badCommandLines();
    void historyKeepsOneLineEach();
};

void TestCliParts::goodLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("settings");

    QTest::newRow("numbers and yes") << "120,5,yes,70,85,15" << QList<int>{120, 5, 1, 70, 85, 15};
    QTest::newRow("no") << "0,0,no,0,0,0" << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("flag 1") << "255,255,1,255,255,255" << QList<int>{255, 255, 1, 255, 255, 255};
    QTest::newRow("flag 0, capitals") << "1,2,0,3,4,5" << QList<int>{1, 2, 0, 3, 4, 5};
    QTest::newRow("YES") << "1,2,YES,3,4,5" << QList<int>{1, 2, 1, 3, 4, 5};
    QTest::newRow("blanks around values") << " 1, 2 ,no,3,4,5 " << QList<int>{1, 2, 0, 3, 4, 5};
    QTest::newRow("leading zeros") << "007,2,no,3,4,5" << QList<int>{7, 2, 0, 3, 4, 5};
}

void TestCliParts::goodLists()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, settings);
    const SettingsText::Parsed parsed = SettingsText::parseList(list);
    QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.problem));
    for (int position = 0; position < ParameterCount; ++position)
        QCOMPARE(int((*parsed.settings)[position]), settings[position]);
}

void TestCliParts::badLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("problem");

    const QString number = QStringLiteral("must be a whole number from 0 to 255");
    QTest::newRow("above 255") << "120,5,yes,70,85,256"
                               << "lock-speed \"256\": " + number;
    QTest::newRow("negative") << "-1,5,yes,70,85,15"
                              << "calibration \"-1\": " + number;
    QTest::newRow("fraction") << "120,5.5,yes,70,85,15"
                              << "lock-delay \"5.5\": " + number;
    QTest::newRow("letters") << "120,5,yes,seventy,85,15"
                             << "alarm-1 \"seventy\": " + number;
    QTest::newRow("empty value") << "120,5,yes,70,,15"
                                 << "alarm-2 \"\": " + number;
    QTest::newRow("hexadecimal") << "&H10,5,yes,70,85,15"
                                 << "calibration \"&H10\": " + number;
    QTest::newRow("exponent") << "1e2,5,yes,70,85,15"
                              << "calibration \"1e2\": " + number;
    QTest::newRow("huge") << "99999999999,5,yes,70,85,15"
                          << "calibration \"99999999999\": " + number;
    QTest::newRow("flag 2") << "120,5,2,70,85,15"
                            << "relock-after-stop \"2\": must be yes, no, 1 or 0";
    QTest::newRow("flag true") << "120,5,true,70,85,15"
                               << "relock-after-stop \"true\": must be yes, no, 1 or 0";
    QTest::newRow("five values")
        << "120,5,yes,70,85"
        << "write takes 6 values separated by commas, CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; "
           "\"120,5,yes,70,85\" has 5";
    QTest::newRow("seven values")
        << "120,5,yes,70,85,15,1"
        << "write takes 6 values separated by commas, CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; "
           "\"120,5,yes,70,85,15,1\" has 7";
}

void TestCliParts::badLists()
{
    QFETCH(QString, list);
    QFETCH(QString, problem);
    const SettingsText::Parsed parsed = SettingsText::parseList(list);
    QVERIFY(!parsed.settings.has_value());
    QCOMPARE(parsed.problem, problem);
}

void TestCliParts::jsonRoundTrip()
{
    const UnitParameters settings = {12, 34, 1, 70, 80, 25};
    const QString json = SettingsText::toJson(settings);
    QCOMPARE(json, QStringLiteral("{\n  \"calibration\": 12,\n  \"lock-delay\": 34,\n"
                                  "  \"relock-after-stop\": true,\n  \"alarm-1\": 70,\n"
                                  "  \"alarm-2\": 80,\n  \"lock-speed\": 25\n}\n"));
    const SettingsText::Parsed parsed = SettingsText::parseJson(json.toUtf8(), "unit.json");
    QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.problem));
    QCOMPARE(*parsed.settings, settings);

    QCOMPARE(SettingsText::toLines(SettingsText::asRead(settings)),
             QStringLiteral("calibration 12\nlock-delay 34\nrelock-after-stop yes\nalarm-1 70\n"
                            "alarm-2 80\nlock-speed 25\n"));
}

void TestCliParts::badJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");

    const QByteArray good = "\"calibration\": 12, \"lock-delay\": 34, \"relock-after-stop\": "
                            "true, \"alarm-1\": 70, \"alarm-2\": 80";
    QTest::newRow("not JSON") << QByteArray("calibration 12")
                              << "unit.json is not JSON: illegal value at character 1";
    QTest::newRow("cut short") << QByteArray("{\"calibration\": 12,")
                               << "unit.json is not JSON: unterminated object at character 19";
    QTest::newRow("a list") << QByteArray("[12, 34, 1, 70, 80, 25]")
                            << "unit.json must hold one JSON object with the six settings, as "
                               "read --json prints it";
    QTest::newRow("missing setting")
        << "{" + good + "}"
        << "unit.json has no lock-speed (it needs all six: calibration, lock-delay, "
           "relock-after-stop, alarm-1, alarm-2, lock-speed)";
    QTest::newRow("unknown setting")
        << "{" + good + ", \"lock_speed\": 25}"
        << "unit.json: unknown setting \"lock_speed\" (the settings are calibration, "
           "lock-delay, relock-after-stop, alarm-1, alarm-2, lock-speed)";
    QTest::newRow("above 255") << "{" + good + ", \"lock-speed\": 300}"
                               << "lock-speed in unit.json is 300: must be a whole number from 0 "
                                  "to 255";
    QTest::newRow("fraction") << "{" + good + ", \"lock-speed\": 12.5}"
                              << "lock-speed in unit.json is 12.5: must be a whole number from 0 "
                                 "to 255";
    QTest::newRow("text") << "{" + good + ", \"lock-speed\": \"25\"}"
                          << "lock-speed in unit.json is \"25\": must be a whole number from 0 "
                             "to 255";
    QTest::newRow("flag 2") << QByteArray("{\"calibration\": 12, \"lock-delay\": 34, "
                                          "\"relock-after-stop\": 2, \"alarm-1\": 70, "
                                          "\"alarm-2\": 80, \"lock-speed\": 25}")
                            << "relock-after-stop in unit.json is 2: must be yes, no, 1 or 0";
}

void TestCliParts::badJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    const SettingsText::Parsed parsed = SettingsText::parseJson(json, "unit.json");
    QVERIFY(!parsed.settings.has_value());
    QCOMPARE(parsed.problem, problem);
}

void TestCliParts::missingFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("unit.json"));
    const SettingsText::Parsed parsed = SettingsText::readFile(path);
    QVERIFY(!parsed.settings.has_value());
    QCOMPARE(parsed.problem, QStringLiteral("cannot read %1: No such file or directory").arg(path));
}

void TestCliParts::differences()
{
    const UnitParameters written = {12, 34, 1, 70, 80, 25};
    SettingsText::ReadSettings readBack = SettingsText::asRead(written);
    QVERIFY(SettingsText::differences(written, readBack).isEmpty());
    readBack[ReLockAfterStop] = 2; // the window shows any value from 1 up as checked
    QVERIFY(SettingsText::differences(written, readBack).isEmpty());

    readBack[LockSignalDelay] = 35;
    readBack[LockAtSpeed].reset();
    QCOMPARE(SettingsText::differences(written, readBack),
             QStringList({"lock-delay: wrote 34, the unit holds 35",
                          "lock-speed: wrote 25, the unit did not send it back"}));
    QCOMPARE(SettingsText::missing(readBack), QStringList{"lock-speed"});
    QCOMPARE(SettingsText::toList(readBack), QStringLiteral("12,35,yes,70,80,?"));
}

void TestCliParts::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("detail"); // values, from, csv or seconds as text

    QTest::newRow("read") << QStringList{"read"} << "read" << 1 << "";
    QTest::newRow("port before") << QStringList{"--port", "3", "read", "--json"} << "read" << 3
                                 << "";
    QTest::newRow("port after, with =") << QStringList{"read", "--port=12"} << "read" << 12 << "";
    QTest::newRow("write list") << QStringList{"write", "1,2,no,3,4,5"} << "write" << 1
                                << "1,2,no,3,4,5";
    QTest::newRow("write negative value is not an option")
        << QStringList{"write", "-1,2,no,3,4,5"} << "write" << 1 << "-1,2,no,3,4,5";
    QTest::newRow("write from") << QStringList{"write", "--from", "a.json"} << "write" << 1
                                << "a.json";
    QTest::newRow("speed") << QStringList{"speed", "--seconds", "5", "--csv", "s.csv"} << "speed"
                           << 1 << "s.csv 5";
    QTest::newRow("reset") << QStringList{"--device", "/dev/ttyUSB0", "reset", "--yes"} << "reset"
                           << 1 << "";
}

void TestCliParts::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(int, port);
    QFETCH(QString, detail);

    const CommandLine line = parseCommandLine(arguments);
    QVERIFY2(line.problem.isEmpty(), qPrintable(line.problem));
    QCOMPARE(line.command, command);
    QCOMPARE(int(line.port), port);
    if (command == u"write")
        QCOMPARE(line.from.isEmpty() ? line.values : line.from, detail);
    if (command == u"speed")
        QCOMPARE(line.csv + u' ' + QString::number(line.seconds), detail);
    if (command == u"reset") {
        QVERIFY(line.yes);
        QCOMPARE(line.device, QStringLiteral("/dev/ttyUSB0"));
    }
}

void TestCliParts::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");

    QTest::newRow("nothing") << QStringList{} << "no command given (ombrel-cli --help lists them)";
    QTest::newRow("unknown command")
        << QStringList{"erase"}
        << "unknown command \"erase\" (the commands are read, write, reset, speed, ports, "
           "history)";
    QTest::newRow("unknown option") << QStringList{"read", "--fast"} << "unknown option --fast";
    QTest::newRow("option of another command")
        << QStringList{"read", "--yes"} << "read does not take --yes";
    QTest::newRow("port 0") << QStringList{"--port", "0", "read"}
                            << "--port \"0\": must be a COM number from 1 to 256";
    QTest::newRow("port 257") << QStringList{"--port", "257", "read"}
                              << "--port \"257\": must be a COM number from 1 to 256";
    QTest::newRow("port letters") << QStringList{"--port", "one", "read"}
                                  << "--port \"one\": must be a COM number from 1 to 256";
    QTest::newRow("port without value") << QStringList{"read", "--port"} << "--port needs a value";
    QTest::newRow("seconds 0") << QStringList{"speed", "--seconds", "0"}
                               << "--seconds \"0\": must be a whole number of seconds, 1 or more";
    QTest::newRow("flag with value")
        << QStringList{"read", "--json=yes"} << "--json takes no value";
    QTest::newRow("write nothing")
        << QStringList{"write"}
        << "write needs the six settings: write CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED or "
           "write --from FILE";
    QTest::newRow("write both") << QStringList{"write", "1,2,no,3,4,5", "--from", "a.json"}
                                << "write takes either the six values or --from FILE, not both";
    QTest::newRow("write blanks")
        << QStringList{"write", "1,", "2,no,3,4,5"}
        << "write takes its six values as one argument, separated by commas without blanks; it "
           "got 2 arguments: 1, 2,no,3,4,5";
    QTest::newRow("read with argument")
        << QStringList{"read", "now"} << "read takes no argument \"now\"";
}

void TestCliParts::badCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    QCOMPARE(parseCommandLine(arguments).problem, problem);
}

void TestCliParts::historyKeepsOneLineEach()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QCOMPARE(History::path(), data.filePath(QStringLiteral("ombrel/history.jsonl")));

    QJsonObject write = History::entry(QStringLiteral("write"), 2, QStringLiteral("/dev/ttyUSB0"));
    write.insert(QStringLiteral("written"),
                 SettingsText::toJsonValue(SettingsText::asRead({12, 34, 1, 70, 80, 25})));
    SettingsText::ReadSettings before = SettingsText::asRead({1, 2, 0, 3, 4, 5});
    before[LockAtSpeed].reset();
    write.insert(QStringLiteral("before"), SettingsText::toJsonValue(before));
    write.insert(QStringLiteral("outcome"), QStringLiteral("verified"));
    write.insert(QStringLiteral("exit"), 0);
    QString problem;
    QVERIFY2(History::append(write, &problem), qPrintable(problem));
    QJsonObject reset = History::entry(QStringLiteral("reset"), 1, QStringLiteral("/dev/ttyS0"));
    reset.insert(QStringLiteral("outcome"), QStringLiteral("'T' and '9' sent"));
    QVERIFY2(History::append(reset, &problem), qPrintable(problem));

    QStringList lines;
    QVERIFY(History::read(&lines, &problem));
    QCOMPARE(lines.size(), 2);
    // The members in a reader's order, the settings in wire order.
    QVERIFY2(lines[0].startsWith(QStringLiteral("{\"time\":\"")), qPrintable(lines[0]));
    QVERIFY2(lines[0].endsWith(
                 QStringLiteral("\"port\":2,\"device\":\"/dev/ttyUSB0\",\"command\":\"write\","
                                "\"before\":{\"calibration\":1,\"lock-delay\":2,"
                                "\"relock-after-stop\":false,\"alarm-1\":3,\"alarm-2\":4,"
                                "\"lock-speed\":null},\"written\":{\"calibration\":12,"
                                "\"lock-delay\":34,\"relock-after-stop\":true,\"alarm-1\":70,"
                                "\"alarm-2\":80,\"lock-speed\":25},\"outcome\":\"verified\","
                                "\"exit\":0}")),
             qPrintable(lines[0]));
    const QString time = QJsonDocument::fromJson(lines[0].toUtf8())
                             .object()
                             .value(QStringLiteral("time"))
                             .toString();
    QVERIFY(QDateTime::fromString(time, Qt::ISODateWithMs).isValid());

    QCOMPARE(History::describe(lines[0]),
             time + QStringLiteral("  COM2 /dev/ttyUSB0  write 12,34,yes,70,80,25  before "
                                   "1,2,no,3,4,?  verified"));
    QVERIFY(History::describe(lines[1]).endsWith(
        QStringLiteral("  COM1 /dev/ttyS0  reset  'T' and '9' sent")));
    QCOMPARE(History::describe(QStringLiteral("not json")), QStringLiteral("not json"));
}

QTEST_GUILESS_MAIN(TestCliParts)
#include "test_cli_parts.moc"
