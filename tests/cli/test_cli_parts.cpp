// ombrel-cli's parts without a unit: the settings as typed and as JSON, the command line, why a
// port would not open, and the history file.

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CliArguments.h"
#include "ConsoleSession.h"
#include "CsvFile.h"
#include "EscapedText.h"
#include "FullDisk.h"
#include "History.h"
#include "serial/SioCodes.h"
#include "SettingsText.h"

using namespace UnitProtocol;

// Feeds fixed inputs to the parsers, formatters and file helpers behind the command line and
// compares the results, mostly as exact texts, so a change of wording in a message fails a test as
// surely as a change of behaviour. Qt Test runs the private slots in the order declared, and a
// slot named after another with `_data` added supplies the rows the other is run with, one run a
// row. A failed check leaves the running function at once, which is why the checks on success come
// before the lines that use a result. The state the tests share is the XDG_DATA_HOME variable,
// which decides where the history file lies: it is saved once at the start, redirected by the
// tests that need a history, and restored after each run.
class TestCliParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void goodLists_data();
    void goodLists();
    void badLists_data();
    void badLists();
    void jsonRoundTrip();
    void badJson_data();
    void badJson();
    void flagInJson_data();
    void flagInJson();
    void missingFile();
    void differences_data();
    void differences();
    void readBackAsList();
    void oversizedFile();
    void commandLine_data();
    void commandLine();
    void badCommandLines_data();
    void badCommandLines();
    void historyKeepsOneLineEach();
    void historyEntryStartsAFreshLine();
    void historyOnAFullDisk();
    void badHistoryLinesShowAsBad_data();
    void badHistoryLinesShowAsBad();
    void outcomeComesFromTheResultNotItsWords_data();
    void outcomeComesFromTheResultNotItsWords();
    void escapedText_data();
    void escapedText();
    void historyAsJsonIsMadeAfresh_data();
    void historyAsJsonIsMadeAfresh();
    void historyCheckLeavesNoFile();
    void csvFileIsARegularFile();

private:
    // Points the history at a folder, for the test function that calls it.
    void useDataFolder(const QString &folder);

    // Kept apart from the value because an unset variable and one set to nothing both read as
    // empty bytes, and cleanup must restore the right one of the two.
    bool m_hadDataHome = false;
    // The raw bytes as the environment held them, never decoded, so a folder name that is not
    // valid text survives the round trip. Used only while m_hadDataHome is true.
    QByteArray m_dataHome;
};

// Qt Test calls this once, before the first test function, so what is saved is the caller's
// environment and not a temporary folder left by useDataFolder.
void TestCliParts::initTestCase()
{
    m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_dataHome = qgetenv("XDG_DATA_HOME");
}

// After every test function, passed or failed: the history folder is the one the test started
// with, so that no test depends on another's.
void TestCliParts::cleanup()
{
    // Two branches, because putting back an empty value where there was none would leave the
    // variable set, which is a different state for code that asks whether it is set.
    if (m_hadDataHome)
        qputenv("XDG_DATA_HOME", m_dataHome);
    else
        qunsetenv("XDG_DATA_HOME");
}

// Changes the environment of the whole process, so it holds for all code run afterwards until
// cleanup undoes it. Call it before anything that asks History for its path. With folder F the
// history is F/ombrel/history.jsonl, as historyKeepsOneLineEach checks.
void TestCliParts::useDataFolder(const QString &folder)
{
    // The environment holds bytes, so the name is encoded the way QFile encodes file names.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
}

namespace {

// Returns a marker text when the file cannot be opened, so that a missing file is not mistaken for
// an empty one in a comparison and shows up plainly in the failure message.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

// Replaces whatever the file held, since opening with WriteOnly truncates it. The file is closed
// when the function returns, so callers can read the path or hand it to other code straight away.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The folder is made first: the history lies in a subfolder that does not exist yet in a fresh
    // temporary folder. The && chain stops at the first step that fails, so nothing is written to
    // a file that did not open.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// A complete reset entry, to be appended or measured. The exit member comes out last in the stored
// line, which is why historyEntryStartsAFreshLine can expect the file to end with it.
QJsonObject resetEntry(const QString &outcome)
{
    QJsonObject reset = History::entry(QStringLiteral("reset"), 1, QStringLiteral("/dev/ttyS0"));
    reset.insert(QStringLiteral("outcome"), outcome);
    reset.insert(QStringLiteral("exit"), 0);
    return reset;
}

} // namespace

// The settings column gives the bytes in the order of the list, the flag in third place as 1 or 0.
// The rows cover both ends of the range, 0 and 255, and the spellings of the flag that are taken:
// yes, no, 1 and 0, in capitals too.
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
    // The value decides and not the number of digits: ten digits are fine here, while the ten
    // digits of 4294967296 are refused in badLists_data. A limit on the length would break this
    // row.
    QTest::newRow("ten digits with leading zeros")
        << "0000000255,2,no,3,4,0000000000" << QList<int>{255, 2, 0, 3, 4, 0};
    // Twenty digits, as many as the number refused in badLists_data for being beyond 64 bits, yet
    // the value is 7.
    QTest::newRow("twenty digits with leading zeros")
        << "00000000000000000007,2,no,3,4,5" << QList<int>{7, 2, 0, 3, 4, 5};
}

void TestCliParts::goodLists()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, settings);
    const SettingsText::Parsed parsed = SettingsText::parseList(list);
    // Must come before the loop: it leaves the function when there are no settings, and reading an
    // empty optional is undefined.
    QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.problem));
    // Compared one position at a time, and as int on both sides because QCOMPARE wants the same
    // type twice.
    for (int position = 0; position < ParameterCount; ++position)
        QCOMPARE(int((*parsed.settings)[position]), settings[position]);
}

// Each problem names the setting by its position in the list, quotes the value as typed and then
// gives the rule. The sixth value, for example, is lock-speed, so 256 there gives `lock-speed
// "256": must be ...`.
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
    // An empty value between two commas still counts as one of the six, so the problem names
    // alarm-2 and does not complain of five values.
    QTest::newRow("empty value") << "120,5,yes,70,,15"
                                 << "alarm-2 \"\": " + number;
    QTest::newRow("hexadecimal") << "&H10,5,yes,70,85,15"
                                 << "calibration \"&H10\": " + number;
    QTest::newRow("exponent") << "1e2,5,yes,70,85,15"
                              << "calibration \"1e2\": " + number;
    QTest::newRow("huge") << "99999999999,5,yes,70,85,15"
                          << "calibration \"99999999999\": " + number;
    // Ten digits that overflow a 32-bit conversion, which would read them as 0 (or 255).
    QTest::newRow("2^32") << "4294967296,5,yes,70,85,15"
                          << "calibration \"4294967296\": " + number;
    // 4294967551 is 4294967296 + 255, so its low 32 bits alone are 255, the highest value allowed.
    // The range has to be checked on the full number, before any narrowing.
    QTest::newRow("2^32 + 255") << "120,5,yes,70,85,4294967551"
                                << "lock-speed \"4294967551\": " + number;
    QTest::newRow("ten nines") << "120,9999999999,yes,70,85,15"
                               << "lock-delay \"9999999999\": " + number;
    // This is 2^64, one more than an unsigned 64-bit number can hold. Its low 64 bits are 0, so a
    // conversion that wrapped would let it through as a valid setting.
    QTest::newRow("beyond 64 bits") << "120,5,yes,18446744073709551616,85,15"
                                    << "alarm-1 \"18446744073709551616\": " + number;
    // Stricter than the way back: a 2 held by the unit counts as yes in differences_data, but a 2
    // typed by the user is refused.
    QTest::newRow("flag 2") << "120,5,2,70,85,15"
                            << "relock-after-stop \"2\": must be yes, no, 1 or 0";
    // The word true belongs to JSON, where flagInJson_data takes it. In a typed list it is
    // refused.
    QTest::newRow("flag true") << "120,5,true,70,85,15"
                               << "relock-after-stop \"true\": must be yes, no, 1 or 0";
    // With a wrong count no single value can be blamed, so the problem quotes the whole list and
    // says how many values it found.
    QTest::newRow("five values")
        << "120,5,yes,70,85"
        << "write takes 6 values separated by commas, CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; "
           "\"120,5,yes,70,85\" has 5";
    QTest::newRow("seven values")
        << "120,5,yes,70,85,15,1"
        << "write takes 6 values separated by commas, CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; "
           "\"120,5,yes,70,85,15,1\" has 7";
    // What the user typed goes back to the terminal inside the problem, so the escape character
    // must come out as the four characters \x1b and not be acted on. The same holds for the whole
    // list, quoted in the next row.
    QTest::newRow("escape sequence") << "120,5,yes,\x1b[2J,85,15"
                                     << "alarm-1 \"\\x1b[2J\": " + number;
    QTest::newRow("escape sequence in a short list")
        << "120,\x1b]0;t\x07"
        << "write takes 6 values separated by commas, CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; "
           "\"120,\\x1b]0;t\\x07\" has 2";
}

// Checks that no settings come with the problem, so a caller that looks at the optional alone
// cannot go on with values from a refused list.
void TestCliParts::badLists()
{
    QFETCH(QString, list);
    QFETCH(QString, problem);
    const SettingsText::Parsed parsed = SettingsText::parseList(list);
    QVERIFY(!parsed.settings.has_value());
    QCOMPARE(parsed.problem, problem);
}

// The text is compared before it is parsed back, because a round trip alone would also pass if
// both directions shared the same mistake. The flag is the byte 1 in the settings, true in the
// file, and 1 again after parsing.
void TestCliParts::jsonRoundTrip()
{
    const UnitParameters settings = {12, 34, 1, 70, 80, 25};
    const QString json = SettingsText::toJson(settings);
    // The members stand in the order of the settings. QJsonObject keeps its keys sorted, which
    // would put alarm-1 first, so this order does not come from simply printing such an object.
    QCOMPARE(json, QStringLiteral("{\n  \"calibration\": 12,\n  \"lock-delay\": 34,\n"
                                  "  \"relock-after-stop\": true,\n  \"alarm-1\": 70,\n"
                                  "  \"alarm-2\": 80,\n  \"lock-speed\": 25\n}\n"));
    const SettingsText::Parsed parsed = SettingsText::parseJson(json.toUtf8(), "unit.json");
    QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.problem));
    QCOMPARE(*parsed.settings, settings);

    // toLines takes settings as read, where each value may be absent, so asRead first turns the
    // six known bytes into six present ones.
    QCOMPARE(SettingsText::toLines(SettingsText::asRead(settings)),
             QStringLiteral("calibration 12\nlock-delay 34\nrelock-after-stop yes\nalarm-1 70\n"
                            "alarm-2 80\nlock-speed 25\n"));
}

void TestCliParts::badJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");

    // Five of the six settings, without braces and without lock-speed, so that a row can finish
    // the object with the part it is about. A row about the flag cannot use this, as the flag is
    // already in it, and spells out the whole object.
    const QByteArray good = "\"calibration\": 12, \"lock-delay\": 34, \"relock-after-stop\": "
                            "true, \"alarm-1\": 70, \"alarm-2\": 80";
    QTest::newRow("not JSON") << QByteArray("calibration 12")
                              << "unit.json is not JSON: illegal value at character 1";
    // The text is 19 characters long and the position given is 19: the object is found to be
    // unfinished where the input ends.
    QTest::newRow("cut short") << QByteArray("{\"calibration\": 12,")
                               << "unit.json is not JSON: unterminated object at character 19";
    QTest::newRow("a list") << QByteArray("[12, 34, 1, 70, 80, 25]")
                            << "unit.json must hold one JSON object with the six settings, as "
                               "read --json prints it";
    QTest::newRow("missing setting")
        << "{" + good + "}"
        << "unit.json has no lock-speed (it needs all six: calibration, lock-delay, "
           "relock-after-stop, alarm-1, alarm-2, lock-speed)";
    // This object has an unknown name and also lacks lock-speed. The row fixes which of the two is
    // reported: the unknown name, which shows the user the misspelling itself.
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
    // A parsed object keeps the last of two: the file is refused rather than one of them taken.
    QTest::newRow("setting twice") << "{" + good + ", \"lock-speed\": 25, \"lock-delay\": 1}"
                                   << "unit.json gives lock-delay twice: each setting must be "
                                      "given once";
    QTest::newRow("setting twice, once escaped")
        << "{" + good + ", \"lock-speed\": 25, \"lock\\u002ddelay\": 1}"
        << "unit.json gives lock-delay twice: each setting must be given once";
    // Equal values do not excuse the repetition: the rule is about the name being given twice, not
    // about a conflict.
    QTest::newRow("setting twice, same value")
        << "{\"lock-speed\": 25, " + good + ", \"lock-speed\": 25}"
        << "unit.json gives lock-speed twice: each setting must be given once";
    // calibration and lock-delay appear again here, but inside the value of lock-speed, so they
    // are not repetitions at the top level. The closing brace within a string is there to trip a
    // scan that counts braces without regard to quotes. What is left to report is that lock-speed
    // is an object.
    QTest::newRow("nested names do not count")
        << "{" + good + ", \"lock-speed\": {\"calibration\": [1, {\"lock-delay\": \"}\"}]}}"
        << "lock-speed in unit.json is an object: must be a whole number from 0 to 255";
    // The name is decoded from JSON first and then written out for the terminal: both control
    // characters lie below 0x100 and come out with two digits, \x1b and \x9b.
    QTest::newRow("unknown setting with an escape sequence")
        << "{" + good + ", \"lock-speed\": 25, \"x\\u001b[31m\\u009b\": 1}"
        << "unit.json: unknown setting \"x\\x1b[31m\\x9b\" (the settings are calibration, "
           "lock-delay, relock-after-stop, alarm-1, alarm-2, lock-speed)";
    QTest::newRow("flag text with an escape sequence")
        << QByteArray("{\"calibration\": 12, \"lock-delay\": 34, "
                      "\"relock-after-stop\": \"\\u001b[2J\", \"alarm-1\": 70, "
                      "\"alarm-2\": 80, \"lock-speed\": 25}")
        << "relock-after-stop in unit.json is \"\\x1b[2J\": must be yes, no, 1 or 0";
}

// The bytes are passed in directly, so no file is read here; the name given with them is the one
// the problems mention. Reading from disk is covered by missingFile and oversizedFile.
void TestCliParts::badJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    const SettingsText::Parsed parsed = SettingsText::parseJson(json, "unit.json");
    QVERIFY(!parsed.settings.has_value());
    QCOMPARE(parsed.problem, problem);
}

// In a file the flag may be a JSON boolean, a number or one of the words a typed list takes. All
// of them have to end as the byte 1 or 0.
void TestCliParts::flagInJson_data()
{
    QTest::addColumn<QByteArray>("flag"); // as the file gives it
    QTest::addColumn<int>("byte");        // what the unit is sent

    QTest::newRow("true") << QByteArray("true") << 1;
    QTest::newRow("false") << QByteArray("false") << 0;
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("0") << QByteArray("0") << 0;
    // JSON has a single number type, so 1.0 is the same whole number as 1 and is not refused as a
    // fraction.
    QTest::newRow("1.0") << QByteArray("1.0") << 1;
    QTest::newRow("\"yes\"") << QByteArray("\"yes\"") << 1;
    QTest::newRow("\"no\"") << QByteArray("\"no\"") << 0;
    QTest::newRow("\"1\"") << QByteArray("\"1\"") << 1;
    QTest::newRow("\"0\"") << QByteArray("\"0\"") << 0;
}

// Puts the flag into an otherwise fixed object and compares all six settings, so a flag that ended
// up in a neighbouring position would be noticed.
void TestCliParts::flagInJson()
{
    QFETCH(QByteArray, flag);
    QFETCH(int, byte);
    const QByteArray json =
        "{\"calibration\": 12, \"lock-delay\": 34, \"relock-after-stop\": " + flag +
        ", \"alarm-1\": 70, \"alarm-2\": 80, \"lock-speed\": 25}";
    const SettingsText::Parsed parsed = SettingsText::parseJson(json, "unit.json");
    QVERIFY2(parsed.settings.has_value(), qPrintable(parsed.problem));
    // The parentheses around the braces are needed: the preprocessor splits macro arguments at
    // commas inside braces, but not at those inside parentheses.
    QCOMPARE(*parsed.settings, (UnitParameters{12, 34, quint8(byte), 70, 80, 25}));
}

// The folder exists and the file does not, so the cause in the problem is the system's own text
// for a missing file, after the full path.
void TestCliParts::missingFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("unit.json"));
    const SettingsText::Parsed parsed = SettingsText::readFile(path);
    QVERIFY(!parsed.settings.has_value());
    QCOMPARE(parsed.problem, QStringLiteral("cannot read %1: No such file or directory").arg(path));
}

// A row gives what was written, what came back and the sentences expected, in the order of the
// settings. The sentences compare the meaning of the flag, yes or no, but the exact value of the
// numbers.
void TestCliParts::differences_data()
{
    QTest::addColumn<QList<int>>("written");
    QTest::addColumn<QList<int>>("readBack"); // -1: did not come back
    QTest::addColumn<QStringList>("sentences");

    const QList<int> written = {12, 34, 1, 70, 80, 25};
    // The first `written` fills the column of that name, the second the read-back column: all
    // equal, so there are no sentences.
    QTest::newRow("the same") << written << written << QStringList();
    // The window shows any value from 1 up as checked.
    QTest::newRow("flag 2 for yes")
        << written << QList<int>{12, 34, 2, 70, 80, 25} << QStringList();
    QTest::newRow("flag yes written, no held")
        << written << QList<int>{12, 34, 0, 70, 80, 25}
        << QStringList{"relock-after-stop: wrote yes, the unit holds no"};
    QTest::newRow("flag no written, yes held")
        << QList<int>{12, 34, 0, 70, 80, 25} << QList<int>{12, 34, 1, 70, 80, 25}
        << QStringList{"relock-after-stop: wrote no, the unit holds yes"};
    // 255 counts as yes like any value from 1 up, so it contradicts a written 0 just as a 1 does.
    QTest::newRow("flag no written, 255 held")
        << QList<int>{12, 34, 0, 70, 80, 25} << QList<int>{12, 34, 255, 70, 80, 25}
        << QStringList{"relock-after-stop: wrote no, the unit holds yes"};
    QTest::newRow("flag did not come back")
        << written << QList<int>{12, 34, -1, 70, 80, 25}
        << QStringList{"relock-after-stop: wrote yes, the unit did not send it back"};
    QTest::newRow("a number differs, another missing")
        << written << QList<int>{12, 35, 1, 70, 80, -1}
        << QStringList{"lock-delay: wrote 34, the unit holds 35",
                       "lock-speed: wrote 25, the unit did not send it back"};
    QTest::newRow("each number") << written << QList<int>{13, 33, 1, 71, 79, 26}
                                 << QStringList{"calibration: wrote 12, the unit holds 13",
                                                "lock-delay: wrote 34, the unit holds 33",
                                                "alarm-1: wrote 70, the unit holds 71",
                                                "alarm-2: wrote 80, the unit holds 79",
                                                "lock-speed: wrote 25, the unit holds 26"};
}

void TestCliParts::differences()
{
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, readBack);
    QFETCH(QStringList, sentences);

    UnitParameters wrote{};
    SettingsText::ReadSettings read;
    // Turns the plain numbers of a row into the two types that differences takes. A position with
    // -1 is skipped and its optional stays empty; the test has to come before the cast, which
    // would make 255 of -1, a valid setting.
    for (int position = 0; position < ParameterCount; ++position) {
        wrote[position] = static_cast<quint8>(written[position]);
        if (readBack[position] >= 0)
            read[position] = static_cast<quint8>(readBack[position]);
    }
    QCOMPARE(SettingsText::differences(wrote, read), sentences);
}

// A setting that did not come back keeps its place in the list as a question mark, so the others
// stay in their positions. The delay is changed as well, to show that the list holds what was read
// and not what was written.
void TestCliParts::readBackAsList()
{
    const UnitParameters written = {12, 34, 1, 70, 80, 25};
    SettingsText::ReadSettings readBack = SettingsText::asRead(written);
    readBack[LockSignalDelay] = 35;
    readBack[LockAtSpeed].reset();
    QCOMPARE(SettingsText::missing(readBack), QStringList{"lock-speed"});
    QCOMPARE(SettingsText::toList(readBack), QStringLiteral("12,35,yes,70,80,?"));
}

void TestCliParts::oversizedFile()
{
    // A file past the limit is refused after reading one byte more than the limit, whatever it
    // is: /dev/zero never ends.
    const SettingsText::Parsed zero = SettingsText::readFile(QStringLiteral("/dev/zero"));
    // A device has no useful size to ask for beforehand, so the refusal has to come from counting
    // what is read. Without a bound on the reading this test would not end.
    QVERIFY(!zero.settings.has_value());
    QCOMPARE(zero.problem, QStringLiteral("/dev/zero is larger than 65536 bytes: not the "
                                          "settings read --json prints"));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("unit.json"));
    // Blanks after the closing brace are allowed in JSON, so the file can be padded to an exact
    // size and still hold valid settings. At 65536 bytes only the limit itself is being tested.
    const QByteArray json = SettingsText::toJson({12, 34, 1, 70, 80, 25}).toUtf8();
    // At the limit, padded with blanks, it is read.
    QVERIFY(writeFile(path, json + QByteArray(65536 - json.size(), ' ')));
    const SettingsText::Parsed atLimit = SettingsText::readFile(path);
    QVERIFY2(atLimit.settings.has_value(), qPrintable(atLimit.problem));
    // One byte more than the limit with the same settings in it, so the size is the one possible
    // reason for the refusal.
    QVERIFY(writeFile(path, json + QByteArray(65537 - json.size(), ' ')));
    QCOMPARE(SettingsText::readFile(path).problem,
             path + QStringLiteral(" is larger than 65536 bytes: not the settings read --json "
                                   "prints"));
}

// The detail column holds whatever is particular to a command, as one text, and is empty where
// commandLine has nothing more to compare. Rows without --port expect port 1, the default.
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
    // The value starts with a hyphen but must reach the settings parser, which can then say what
    // is wrong with -1 (the row "negative" in badLists_data). Taken as an option, it would give a
    // misleading problem.
    QTest::newRow("write negative value is not an option")
        << QStringList{"write", "-1,2,no,3,4,5"} << "write" << 1 << "-1,2,no,3,4,5";
    QTest::newRow("write from") << QStringList{"write", "--from", "a.json"} << "write" << 1
                                << "a.json";
    // The detail is the file and the seconds joined by a blank, in that order whatever the order
    // of the options.
    QTest::newRow("speed") << QStringList{"speed", "--seconds", "5", "--csv", "s.csv"} << "speed"
                           << 1 << "s.csv 5";
    QTest::newRow("reset") << QStringList{"--device", "/dev/ttyUSB0", "reset", "--yes"} << "reset"
                           << 1 << "";
    QTest::newRow("doctor") << QStringList{"--port", "2", "doctor", "--probe", "--json"} << "doctor"
                            << 2 << "";
}

// Checks the command and port for each row, then the members that matter to that command alone.
void TestCliParts::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(int, port);
    QFETCH(QString, detail);

    const CliArguments line = parseCliArguments(arguments);
    QVERIFY2(line.problem.isEmpty(), qPrintable(line.problem));
    QCOMPARE(line.command, command);
    QCOMPARE(int(line.port), port);
    // The six values and the file are two ways to give the same thing and exclude each other, so
    // the one that is filled in is compared.
    if (command == u"write")
        QCOMPARE(line.from.isEmpty() ? line.values : line.from, detail);
    if (command == u"speed")
        QCOMPARE(line.csv + u' ' + QString::number(line.seconds), detail);
    if (command == u"reset") {
        QVERIFY(line.yes);
        QCOMPARE(line.device, QStringLiteral("/dev/ttyUSB0"));
    }
    if (command == u"doctor")
        QVERIFY(line.probe && line.json);
}

// The first argument that cannot be accepted decides the text. Ports are tried just outside both
// ends of the range, 0 and 257, and options both unknown and known but meant for another command.
void TestCliParts::badCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");

    QTest::newRow("nothing") << QStringList{} << "no command given (ombrel-cli --help lists them)";
    QTest::newRow("unknown command")
        << QStringList{"erase"}
        << "unknown command \"erase\" (the commands are read, write, reset, speed, ports, "
           "history, doctor)";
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
    // What a shell makes of `write 1, 2,no,3,4,5`: the blank splits the list into two arguments.
    // The problem joins them with a blank again, so the user sees the line as typed and can spot
    // the cause.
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
    // Compares the problem alone. What the other members hold after a failed parse is not fixed by
    // this test, so callers should look at the problem first.
    QCOMPARE(parseCliArguments(arguments).problem, problem);
}

// Takes a full write entry and a short reset entry through the whole path: built, appended, read
// back as lines, and described for a reader. The temporary folder and the redirected variable keep
// the user's own history out of it.
void TestCliParts::historyKeepsOneLineEach()
{
    QTemporaryDir data;
    useDataFolder(data.path());
    QCOMPARE(History::path(), data.filePath(QStringLiteral("ombrel/history.jsonl")));

    QJsonObject write = History::entry(QStringLiteral("write"), 2, QStringLiteral("/dev/ttyUSB0"));
    // written is inserted ahead of before, yet the stored line has them the other way round: the
    // order in the file is set when the entry is stored and not by the order of insertion.
    write.insert(QStringLiteral("written"),
                 SettingsText::toJsonValue(SettingsText::asRead({12, 34, 1, 70, 80, 25})));
    SettingsText::ReadSettings before = SettingsText::asRead({1, 2, 0, 3, 4, 5});
    // A setting that could not be read beforehand is stored as null, so the entry still shows that
    // it was missing. describe later prints it as a question mark.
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
    // Checked before any line is picked by its index.
    QCOMPARE(lines.size(), 2);
    // The members in a reader's order, the settings in wire order.
    QVERIFY2(lines[0].startsWith(QStringLiteral("{\"time\":\"")), qPrintable(lines[0]));
    // Compares from the port on, because the time ahead of it differs from run to run. The start
    // of the line is checked separately.
    QVERIFY2(lines[0].endsWith(
                 QStringLiteral("\"port\":2,\"device\":\"/dev/ttyUSB0\",\"command\":\"write\","
                                "\"before\":{\"calibration\":1,\"lock-delay\":2,"
                                "\"relock-after-stop\":false,\"alarm-1\":3,\"alarm-2\":4,"
                                "\"lock-speed\":null},\"written\":{\"calibration\":12,"
                                "\"lock-delay\":34,\"relock-after-stop\":true,\"alarm-1\":70,"
                                "\"alarm-2\":80,\"lock-speed\":25},\"outcome\":\"verified\","
                                "\"exit\":0}")),
             qPrintable(lines[0]));
    // Takes the time out of the stored line, to check that it is a valid ISO date and then to
    // build the exact description expected below.
    const QString time = QJsonDocument::fromJson(lines[0].toUtf8())
                             .object()
                             .value(QStringLiteral("time"))
                             .toString();
    QVERIFY(QDateTime::fromString(time, Qt::ISODateWithMs).isValid());

    // The description writes the settings in the list form the write command takes, so the earlier
    // values can be copied from it. The exit status is not part of it.
    QCOMPARE(History::describe(lines[0]),
             time + QStringLiteral("  COM2 /dev/ttyUSB0  write 12,34,yes,70,80,25  before "
                                   "1,2,no,3,4,?  verified"));
    QVERIFY(History::describe(lines[1]).endsWith(
        QStringLiteral("  COM1 /dev/ttyS0  reset  'T' and '9' sent")));
    QCOMPARE(History::describe(QStringLiteral("not json")),
             QStringLiteral("not a history entry: not json"));
}

void TestCliParts::historyEntryStartsAFreshLine()
{
    // A file whose last entry was cut short: the next one goes on a line of its own, and the cut
    // line reads as what it is.
    QTemporaryDir data;
    useDataFolder(data.path());
    // Ends in the middle of a name and without a line break. An entry appended directly to it
    // would be swallowed by the broken line, and both would be unreadable.
    const QByteArray cut = R"({"time":"2026-05-04T09:12:44+02:00","port":1,"dev)";
    QVERIFY(writeFile(History::path(), cut));
    QString problem;
    QVERIFY2(History::append(resetEntry(QStringLiteral("'T' and '9' sent")), &problem),
             qPrintable(problem));

    QStringList lines;
    QVERIFY(History::read(&lines, &problem));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString::fromUtf8(cut));
    QVERIFY(!History::isEntry(lines[0]));
    QVERIFY2(History::isEntry(lines[1]), qPrintable(lines[1]));
    // Looks at the raw bytes, since lines already split do not show how they were separated: the
    // cut text is untouched, one line break follows it, and the new entry begins after that.
    QVERIFY(fileBytes(History::path()).startsWith(cut + "\n{\"time\":"));
    QVERIFY(fileBytes(History::path()).endsWith("\"exit\":0}\n"));
}

void TestCliParts::historyOnAFullDisk()
{
    QTemporaryDir folder;
    // The small file system is set up on a folder inside the temporary one. It is declared after
    // the temporary folder and so destroyed before it, while that folder still exists.
    SmallFileSystem disk(folder.filePath(QStringLiteral("data")));
    if (!disk.mounted())
        QSKIP(disk.why());
    // The history has to lie on the small file system, so this is the same path as the one given
    // to it above.
    useDataFolder(folder.filePath(QStringLiteral("data")));

    // Entries that leave less room in the file's page than another entry takes; every other
    // page taken.
    const QByteArray line = QJsonDocument(resetEntry(QStringLiteral("'T' and '9' sent")))
                                .toJson(QJsonDocument::Compact) +
                            '\n';
    // Adds whole entries for as long as they fit into 4096 bytes. With a line of 120 bytes, say,
    // that makes 34 entries or 4080 bytes, and leaves 16 bytes into which just the beginning of
    // another entry can go.
    QByteArray before;
    while (before.size() + line.size() <= 4096)
        before += line;
    // The loop may also stop at exactly 4096. Then no part of a new entry would fit, and the test
    // would not show whether a partial write is undone.
    QVERIFY(before.size() < 4096); // some room, less than an entry
    QVERIFY(writeFile(History::path(), before));
    // Comes after the file is written: on a disk already full the entries above could not be
    // stored.
    QVERIFY(disk.fill());

    // The part of the entry that fitted is taken back: the file is as it was.
    QString problem;
    QVERIFY(!History::append(resetEntry(QStringLiteral("'T' and '9' sent")), &problem));
    QCOMPARE(problem,
             QStringLiteral("cannot write %1: No space left on device").arg(History::path()));
    // The exact bytes matter more than the error: a remainder left behind would be a broken line
    // in the history, which the loop below would also find.
    QCOMPARE(fileBytes(History::path()), before);
    QStringList lines;
    QVERIFY(History::read(&lines, &problem));
    for (const QString &entry : lines)
        QVERIFY2(History::isEntry(entry), qPrintable(entry));
}

// A line counts as an entry only if it is one JSON object with a command. Any other line is shown
// with a prefix that says so, and its text follows, written out so that a terminal does not act on
// it.
void TestCliParts::badHistoryLinesShowAsBad_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");

    QTest::newRow("not JSON") << "not json"
                              << "not a history entry: not json";
    // Each half would be a valid entry, but the line as a whole is not one JSON document. It is
    // shown as bad, rather than the first half being taken and the second dropped.
    QTest::newRow("two entries glued")
        << R"({"command":"reset","outcome":"a"}{"command":"reset"})"
        << R"(not a history entry: {"command":"reset","outcome":"a"}{"command":"reset"})";
    QTest::newRow("an object without a command") << R"({"time":"x"})"
                                                 << R"(not a history entry: {"time":"x"})";
    QTest::newRow("escape sequences")
        << QStringLiteral("\x1b]0;owned\x07\x1b[2Jtext\x7f\u0085")
        << QStringLiteral("not a history entry: \\x1b]0;owned\\x07\\x1b[2Jtext\\x7f\\x85");
    QTest::newRow("right-to-left override")
        << QStringLiteral("abc\u202edef") << QStringLiteral("not a history entry: abc\\u202edef");
    // An entry's own texts are escaped too.
    QTest::newRow("entry with control characters")
        << R"({"time":"t","port":1,"device":"/dev/x\u001b[31m","command":"reset","outcome":"ok\r"})"
        << QStringLiteral("t  COM1 /dev/x\\x1b[31m  reset  ok\\x0d");
}

void TestCliParts::badHistoryLinesShowAsBad()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QCOMPARE(History::describe(line), shown);
}

namespace {

// Builds a result without a port or a unit. The port number is fixed at 1, which is the "port 1"
// in the expected texts, and count becomes the number in texts such as "4 of 6". portProblem
// matters to the rows where the port did not come back.
ExchangeResult resultOf(ExchangeResult::Exchange exchange, ExchangeResult::Ending ending,
                        int count = 0, const QString &portProblem = QString())
{
    ExchangeResult result;
    result.exchange = exchange;
    result.ending = ending;
    result.portNumber = 1;
    result.count = count;
    result.portProblem = portProblem;
    return result;
}

} // namespace

// How a step ended, and so the exit status, is read from the console's result: a status text
// worded like another outcome changes nothing. (Commands.cpp turns Done into 0, Failed and
// Incomplete into 1, Declined into 1 and Interrupted into 130.)
void TestCliParts::outcomeComesFromTheResultNotItsWords_data()
{
    using Exchange = ExchangeResult::Exchange;
    using Ending = ExchangeResult::Ending;
    using Ended = ConsoleSession::Ended;
    QTest::addColumn<ExchangeResult>("result");
    QTest::addColumn<Ended>("ended");
    QTest::addColumn<QString>("status");

    QTest::newRow("connected") << resultOf(Exchange::SetUp, Ending::Done, 1) << Ended::Done
                               << QStringLiteral("Connected ");
    QTest::newRow("gave up") << resultOf(Exchange::SetUp, Ending::GaveUp, 50) << Ended::Failed
                             << QStringLiteral("Error connecting did you cycle power?");
    // A port problem whose words are those of success is no success.
    QTest::newRow("not back, worded as connected")
        << resultOf(Exchange::SetUp, Ending::PortNotBack, 0, QStringLiteral("Connected "))
        << Ended::Failed << QStringLiteral("Connected ");
    QTest::newRow("not back, worded as sent")
        << resultOf(Exchange::Upload, Ending::PortNotBack, 0, QStringLiteral("Parameters sent"))
        << Ended::Failed << QStringLiteral("Parameters sent");
    QTest::newRow("downloaded") << resultOf(Exchange::Download, Ending::Done, 6) << Ended::Done
                                << QStringLiteral("Parameters downloaded");
    QTest::newRow("download incomplete")
        << resultOf(Exchange::Download, Ending::Incomplete, 4) << Ended::Incomplete
        << QStringLiteral("Download incomplete, 4 of 6 received");
    // Begins with the same words as the one above, and is a failure: the port closed.
    QTest::newRow("download cut short")
        << resultOf(Exchange::Download, Ending::PortClosed, 4) << Ended::Failed
        << QStringLiteral("Download incomplete, 4 of 6 received: port 1 closed");
    QTest::newRow("sent") << resultOf(Exchange::Upload, Ending::Done, 6) << Ended::Done
                          << QStringLiteral("Parameters sent");
    QTest::newRow("upload cut short")
        << resultOf(Exchange::Upload, Ending::WriteFailed, 2) << Ended::Failed
        << QStringLiteral("Upload incomplete, 2 of 6 sent: could not write to port 1");
    // A transfer abandoned for a late byte or a noisy reading is a failure, whatever came.
    QTest::newRow("upload interrupted")
        << resultOf(Exchange::Upload, Ending::Stalled, 1) << Ended::Failed
        << QStringLiteral("Upload interrupted after 1 of 6: the unit may hold a mix, send again");
    QTest::newRow("download interrupted")
        << resultOf(Exchange::Download, Ending::Stalled, 3) << Ended::Failed
        << QStringLiteral(
               "Download interrupted after 3 of 6: the unit kept its settings, read again");
    QTest::newRow("download refused")
        << resultOf(Exchange::Download, Ending::LineNoise, 0) << Ended::Failed
        << QStringLiteral("Download refused, noise on the line: read again");
    QTest::newRow("reset") << resultOf(Exchange::Reset, Ending::Done, 2) << Ended::Done
                           << QStringLiteral("Reset sent to remote 0");
    // The ending alone does not decide: Incomplete after a download is Ended::Incomplete, but
    // after a reset it is Ended::Failed. A change to endedBy has to keep looking at the exchange
    // as well.
    QTest::newRow("reset incomplete")
        << resultOf(Exchange::Reset, Ending::Incomplete, 1) << Ended::Failed
        << QStringLiteral("Reset incomplete: could not write to port 1");
    QTest::newRow("speed lost") << resultOf(Exchange::Speed, Ending::PortLost) << Ended::Failed
                                << QStringLiteral("Port 1 lost, check the cable");
}

void TestCliParts::outcomeComesFromTheResultNotItsWords()
{
    QFETCH(ExchangeResult, result);
    QFETCH(ConsoleSession::Ended, ended);
    QFETCH(QString, status);

    // The text is checked first, to show that the row really produces the misleading wording it is
    // about. Then the outcome is taken from the same result.
    QCOMPARE(statusText(result), status);
    QCOMPARE(ConsoleSession::endedBy(result), ended);
    // Reworded, the outcome stays.
    for (const QString &words : {QString(), QStringLiteral("Connected "),
                                 QStringLiteral("Parameters downloaded"), QStringLiteral("?")}) {
        // A fresh copy for each wording, so the original result stays as the row gave it.
        ExchangeResult reworded = result;
        reworded.portProblem = words;
        QCOMPARE(ConsoleSession::endedBy(reworded), ended);
    }
}

// Whatever comes from outside is shown with its control, format and line-separating characters
// written out; everything else as it is, a backslash too.
void TestCliParts::escapedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // The backslash is not doubled. The escaped form is therefore for reading and cannot be turned
    // back without doubt, but escaping it a second time changes nothing, which escapedText relies
    // on.
    QTest::newRow("plain") << QStringLiteral("/dev/ttyUSB0 \\ é ✓ 😀")
                           << QStringLiteral("/dev/ttyUSB0 \\ é ✓ 😀");
    QTest::newRow("C0 and DEL") << QStringLiteral("a\tb\nc\rd\x7f\x01")
                                << QStringLiteral("a\\x09b\\x0ac\\x0dd\\x7f\\x01");
    QTest::newRow("escape sequences") << QStringLiteral("\x1b[31mred\x1b]0;title\x07")
                                      << QStringLiteral("\\x1b[31mred\\x1b]0;title\\x07");
    // The range from U+0080 to U+009F also holds control characters: U+009B alone can start a
    // sequence, as escape and [ do together. A check for values below 0x20 would let them pass.
    QTest::newRow("C1") << QStringLiteral("\u009b2J\u0085\u0080\u009f")
                        << QStringLiteral("\\x9b2J\\x85\\x80\\x9f");
    QTest::newRow("format") << QStringLiteral("abc\u202edef\u200b\ufeff")
                            << QStringLiteral("abc\\u202edef\\u200b\\ufeff");
    QTest::newRow("line separators")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
    // U+E0041 takes two UTF-16 units, DB40 and DC41. Neither is a format character by itself, so
    // the pair has to be judged as one character, and is then written out unit by unit.
    QTest::newRow("format beyond the first plane")
        << QString::fromUcs4(U"tag\U000E0041") << QStringLiteral("tag\\udb40\\udc41");
}

void TestCliParts::escapedText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(escaped(text), shown);
    QCOMPARE(escaped(shown), shown); // nothing left to write out
    // escapedLines keeps line breaks and escapes the rest. A text with a break of its own is left
    // out, since there the result would differ from the shown column, where the break is written
    // out as \x0a.
    if (!text.contains(u'\n'))
        QCOMPARE(escapedLines(text + u'\n' + text), shown + u'\n' + shown);

    // In JSON the same characters become escapes that read back as the text.
    const QByteArray json =
        escapedJson(QJsonDocument(QJsonObject{{QStringLiteral("t"), text}}).toJson());
    QJsonParseError error{};
    const QJsonDocument back = QJsonDocument::fromJson(json, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(back.object().value(QStringLiteral("t")).toString(), text);
    // The indented JSON contains line breaks, which escapedLines leaves alone. That nothing else
    // changes proves that no character is left in it that would have to be written out.
    QCOMPARE(escapedLines(QString::fromUtf8(json)), QString::fromUtf8(json));
}

// history --json prints each entry as JSON made from what it holds: valid, the same values,
// nothing in it that a terminal acts on.
void TestCliParts::historyAsJsonIsMadeAfresh_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("json");

    QTest::newRow("an entry as written")
        << R"({"time":"t","port":1,"device":"/dev/ttyS0","command":"reset","outcome":"ok","exit":0})"
        << R"({"time":"t","port":1,"device":"/dev/ttyS0","command":"reset","outcome":"ok","exit":0})";
    // Members and settings are both put in their fixed order, and settings that the entry lacks
    // are not made up: two go in and two come out.
    QTest::newRow("members in the reader's order, blanks dropped")
        << R"({ "exit": 1, "command": "write", "written": {"lock-speed": 5, "calibration": 1} })"
        << R"({"command":"write","written":{"calibration":1,"lock-speed":5},"exit":1})";
    QTest::newRow("escapes stay escapes")
        << R"({"command":"reset","device":"/dev/x\u001b[31m","outcome":"a\nb\"c"})"
        << R"({"device":"/dev/x\u001b[31m","command":"reset","outcome":"a\nb\"c"})";
    // Here the characters themselves are in the stored line, not their escapes. They are valid
    // JSON that way, but must be printed as escapes to have no effect on a terminal.
    QTest::newRow("C1 and format characters stored as they are")
        << QStringLiteral("{\"command\":\"reset\",\"outcome\":\"\u009b2J\u202e\u2028\"}")
        << R"({"command":"reset","outcome":"\u009b2J\u202e\u2028"})";
    // The command has to be a text. A line that is no entry gives an empty result, which a caller
    // can tell from any entry, as JSON is never empty.
    QTest::newRow("not an entry") << "{\"command\":1}"
                                  << "";
}

void TestCliParts::historyAsJsonIsMadeAfresh()
{
    QFETCH(QString, line);
    QFETCH(QString, json);
    QCOMPARE(History::toJsonLine(line), json);
    if (json.isEmpty())
        return;
    // Parsed objects compare equal whatever the order of their members, so this checks the values
    // alone; the exact text was compared above. It is skipped for a line that is no entry, which
    // has no JSON to parse.
    QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object(),
             QJsonDocument::fromJson(line.toUtf8()).object());
}

// The check before a write or reset makes the folder and leaves no file: a command that then
// stops at the port leaves no empty history behind.
void TestCliParts::historyCheckLeavesNoFile()
{
    QTemporaryDir data;
    // Names a folder that does not exist yet, so the check has to make it as well as the one for
    // the history inside it.
    useDataFolder(data.filePath(QStringLiteral("new")));
    QString problem;
    QVERIFY2(History::checkWritable(&problem), qPrintable(problem));
    const QDir folder(QFileInfo(History::path()).path());
    QVERIFY(folder.exists());
    // Hidden and system entries are listed too, so a file made just to try out the folder and then
    // forgotten would be found.
    QCOMPARE(
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());

    // An existing history is opened for appending and left as it was.
    const QByteArray before = "{\"command\":\"reset\"}\n";
    // Needs the folder made by the first check or by writeFile itself. The content is compared
    // byte for byte afterwards, as opening a file in the wrong mode would empty it.
    QVERIFY(writeFile(History::path(), before));
    QVERIFY2(History::checkWritable(&problem), qPrintable(problem));
    QCOMPARE(fileBytes(History::path()), before);

    // A history that is a folder is refused.
    QVERIFY(QFile::remove(History::path()));
    QVERIFY(QDir().mkpath(History::path()));
    QVERIFY(!History::checkWritable(&problem));
    QCOMPARE(problem, QStringLiteral("it is not a regular file"));
}

// A pipe put where the CSV file goes after the check is not waited on, with a reader or without;
// a regular file is emptied, and only once it is known to be one.
void TestCliParts::csvFileIsARegularFile()
{
    QTemporaryDir folder;
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    // Makes the named pipe, and 0 means that it was made. Without it the checks below would run
    // against a path that does not exist and prove nothing.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QCOMPARE(CsvFile::whyNotWritable(pipe), QStringLiteral("it is a named pipe, not a file"));

    // Opening a pipe for writing normally waits until someone reads from it. The timer covers both
    // attempts, so a wait that does end after a while is noticed too.
    QElapsedTimer timer;
    timer.start();
    QFile noReader(pipe);
    QString problem;
    QVERIFY(!CsvFile::open(noReader, &problem));
    // The system's text for a pipe opened for writing without waiting while nobody reads: the open
    // itself fails, before the kind of file can be looked at.
    QCOMPARE(problem, QStringLiteral("No such device or address"));
    // The reading end is opened without waiting as well, or this call would itself wait for a
    // writer in the same thread.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QFile withReader(pipe);
    QVERIFY(!CsvFile::open(withReader, &problem));
    ::close(reader);
    // With a reader present the open succeeds, so the refusal now has to come from looking at what
    // was opened. That explains why the text differs from the one without a reader.
    QCOMPARE(problem, QStringLiteral("it is a named pipe, not a file"));
    QVERIFY(timer.elapsed() < 5000);

    const QString csv = folder.filePath(QStringLiteral("speed.csv"));
    // An empty text means that nothing stands in the way. It holds for a file that does not exist
    // yet and, after the next line, for one that does.
    QCOMPARE(CsvFile::whyNotWritable(csv), QString());
    QVERIFY(writeFile(csv, "an older log\n"));
    QCOMPARE(CsvFile::whyNotWritable(csv), QString());
    QFile file(csv);
    QVERIFY2(CsvFile::open(file, &problem), qPrintable(problem));
    // Five bytes over an older content of thirteen: if the file were not emptied on opening, the
    // rest of the old text would still follow the new line.
    QCOMPARE(file.write("time\n"), 5);
    // Closing hands the buffered bytes to the system, so the comparison that follows sees them.
    file.close();
    QCOMPARE(fileBytes(csv), QByteArray("time\n"));
    QCOMPARE(CsvFile::whyNotWritable(folder.path()), QStringLiteral("it is a folder"));
    QCOMPARE(CsvFile::whyNotWritable(QStringLiteral("/dev/null")),
             QStringLiteral("it is a device, not a file"));
}

// Makes a main with a QCoreApplication, so the tests run without a display. The included moc file
// is needed because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestCliParts)
#include "test_cli_parts.moc"
