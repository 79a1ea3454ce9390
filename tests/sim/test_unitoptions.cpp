// ombrel-unit's command line: what each option sets, and the refusals.

#include <QTest>

#include "UnitOptions.h"

using Action = UnitOptions::Action;

// Qt Test calls each private slot in turn. Where a slot has a twin ending in _data, that one runs
// first to fill a table, and the slot then runs once per row, so the two names must keep matching.
class TestUnitOptions : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void speedProfiles_data();
    void speedProfiles();
    void helpDocumentsEveryOption();
};

namespace {

// Puts a program name in front, because the parser gets the whole argument list as main() would.
// Without it the first option of a test would sit in the name's place.
UnitOptions parse(const QStringList &arguments)
{
    return parseUnitOptions(QStringList{QStringLiteral("ombrel-unit")} + arguments);
}

// The values of a behaviour that the command line sets, as one comparable text.
QString summary(const UnitOptions &options)
{
    const UnitBehaviour &b = options.behaviour;
    QStringList settings;
    for (const quint8 value : b.settings)
        settings << QString::number(value);
    QStringList speeds;
    // At most five speeds go into the text: a shorter list is printed whole, so "60" gives
    // speed=60, and an empty one gives speed= with nothing after it.
    for (const quint8 value : b.speed.values().mid(0, 5))
        speeds << QString::number(value);
    // Each arg() fills the lowest place marker still left, so the calls must follow the order of
    // the numbers. The two paths go in together in one last call, so a path that itself holds
    // something like %13 is not filled in again. The two bool-like switches come out as 0 or 1,
    // which is how the expected texts spell them.
    return QStringLiteral("settings=%1 answer=%2 window=%3 speed=%4 burst=%5 delay=%6 noise=%7 "
                          "seed=%8 silent=%9 mute=%10 hangup=%11 link=%12 log=%13")
        .arg(settings.join(u','))
        .arg(b.answerPoll)
        .arg(b.connectWindowMs)
        .arg(speeds.join(u','))
        .arg(b.speedBurst)
        .arg(b.replyDelayMs)
        .arg(b.noiseEveryMs)
        .arg(b.seed)
        .arg(b.silent)
        .arg(b.muteAfter)
        .arg(b.hangUpAfter)
        .arg(options.linkPath, options.logPath);
}

} // namespace

void TestUnitOptions::defaults()
{
    // With no options the unit still runs. A window of -1 is the same value that the keyword
    // forever gives, and mute=-1 differs from mute=0, which the command line accepts as a setting
    // of its own.
    const UnitOptions options = parse({});
    QCOMPARE(options.action, Action::Run);
    QCOMPARE(summary(options), QStringLiteral("settings=120,5,1,70,85,15 answer=1 window=-1 "
                                              "speed=0,0,0,5,10 burst=1 delay=0 noise=0 seed=1 "
                                              "silent=0 mute=-1 hangup=-1 link= log="));
}

void TestUnitOptions::accepted_data()
{
    // The column names and types must be exactly those that QFETCH asks for in accepted(), or the
    // test aborts when it runs.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    // Every value here differs from its default, so an option that was read but not stored would
    // show up in the text.
    QTest::newRow("everything set")
        << QStringList{"--link",
                       "/tmp/com1",
                       "--log",
                       "/tmp/u.log",
                       "--settings",
                       "1,2,0,4,5,6",
                       "--answer-poll",
                       "3",
                       "--connect-window",
                       "5000",
                       "--speed",
                       "60",
                       "--speed-burst",
                       "4",
                       "--reply-delay",
                       "250",
                       "--noise-every",
                       "700",
                       "--seed",
                       "42",
                       "--silent",
                       "--mute-after",
                       "10",
                       "--hang-up-after",
                       "5"}
        << "settings=1,2,0,4,5,6 answer=3 window=5000 speed=60 burst=4 delay=250 noise=700 "
           "seed=42 silent=1 mute=10 hangup=5 link=/tmp/com1 log=/tmp/u.log";
    // Covers the --name=value spelling and the keywords. The word never is stored as 0 and forever
    // as -1, though both numbers are refused when typed as such, as the rows "poll 0" and
    // "negative window" show.
    QTest::newRow("keywords and a speed list")
        << QStringList{"--answer-poll=never", "--connect-window=forever", "--speed=10,20,255"}
        << "settings=120,5,1,70,85,15 answer=0 window=-1 speed=10,20,255 burst=1 delay=0 "
           "noise=0 seed=1 silent=0 mute=-1 hangup=-1 link= log=";
    // The lowest and highest values that must still pass: 0 and 255 for a setting, 0 for the
    // window and for muting. Speed off leaves an empty list rather than a single 0.
    QTest::newRow("the extremes")
        << QStringList{"--settings",       "0,255,0,255,0,255",
                       "--connect-window", "0",
                       "--mute-after",     "0",
                       "--speed",          "off"}
        << "settings=0,255,0,255,0,255 answer=1 window=0 speed= burst=1 delay=0 noise=0 seed=1 "
           "silent=0 mute=0 hangup=-1 link= log=";
}

void TestUnitOptions::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const UnitOptions options = parse(arguments);
    // Compared before the action and the values, so that a wrongly refused line fails with the
    // parser's own message in the output.
    QCOMPARE(options.error, QString());
    QCOMPARE(options.action, Action::Run);
    QCOMPARE(summary(options), expected);
}

void TestUnitOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A piece of text that the error must contain, so that the user can tell which argument was at
    // fault. It is a part and not the full message, which leaves the wording free to change.
    QTest::addColumn<QString>("mentions");

    QTest::newRow("unknown option") << QStringList{"--turbo"} << "turbo";
    QTest::newRow("stray argument") << QStringList{"/dev/ttyS0"} << "/dev/ttyS0";
    QTest::newRow("missing value") << QStringList{"--settings"} << "settings";
    // The list needs exactly six numbers. The next two rows have six, but 256 is one more than a
    // byte holds and -2 is below zero.
    QTest::newRow("five settings") << QStringList{"--settings", "1,2,3,4,5"} << "--settings";
    QTest::newRow("setting above a byte")
        << QStringList{"--settings", "1,2,3,4,5,256"} << "--settings";
    QTest::newRow("negative setting") << QStringList{"--settings", "1,-2,3,4,5,6"} << "--settings";
    QTest::newRow("poll 0") << QStringList{"--answer-poll", "0"} << "--answer-poll";
    QTest::newRow("poll word") << QStringList{"--answer-poll", "sometimes"} << "--answer-poll";
    QTest::newRow("negative window") << QStringList{"--connect-window", "-1"} << "--connect-window";
    QTest::newRow("speed above a byte") << QStringList{"--speed", "300"} << "--speed";
    // The empty place between the commas must refuse the whole list, not be skipped or read as 0.
    QTest::newRow("speed list hole") << QStringList{"--speed", "10,,20"} << "--speed";
    QTest::newRow("burst 0") << QStringList{"--speed-burst", "0"} << "--speed-burst";
    QTest::newRow("negative delay") << QStringList{"--reply-delay", "-5"} << "--reply-delay";
    QTest::newRow("noise 0") << QStringList{"--noise-every", "0"} << "--noise-every";
    QTest::newRow("seed word") << QStringList{"--seed", "x"} << "--seed";
    QTest::newRow("mute fraction") << QStringList{"--mute-after", "1.5"} << "--mute-after";
    QTest::newRow("hang up 0") << QStringList{"--hang-up-after", "0"} << "--hang-up-after";
}

void TestUnitOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentions);
    const UnitOptions options = parse(arguments);
    QCOMPARE(options.action, Action::Fail);
    QVERIFY2(options.error.contains(mentions), qPrintable(options.error));
}

void TestUnitOptions::speedProfiles_data()
{
    QTest::addColumn<QString>("text");
    // What the first few reports must be. An empty list stands for a profile that reports no speed
    // at all.
    QTest::addColumn<QList<quint8>>("firstReports");

    QTest::newRow("constant") << "42" << QList<quint8>{42, 42, 42};
    // The space after the comma is allowed. With two values, reports 0 and 1 give 5 and 6, and
    // report 2 starts the list again at 5.
    QTest::newRow("list repeats") << "5, 6" << QList<quint8>{5, 6, 5};
    QTest::newRow("off") << "off" << QList<quint8>{};
}

void TestUnitOptions::speedProfiles()
{
    QFETCH(QString, text);
    QFETCH(QList<quint8>, firstReports);
    const std::optional<SpeedProfile> profile = SpeedProfile::parse(text);
    // Must come before the profile is used: QVERIFY leaves the function on failure, so an empty
    // optional is not dereferenced below.
    QVERIFY(profile);
    QCOMPARE(profile->reportsSpeed(), !firstReports.isEmpty());
    // For "off" the loop has no turns, so at() is not asked for a value from a profile without
    // speeds.
    for (int i = 0; i < firstReports.size(); ++i)
        QCOMPARE(profile->at(i), firstReports[i]);
}

void TestUnitOptions::helpDocumentsEveryOption()
{
    const UnitOptions options = parse({QStringLiteral("--help")});
    QCOMPARE(options.action, Action::ShowHelp);
    // The list is kept by hand, so a new option has to be added here to be covered. The option is
    // also the failure message, which names the one that the help lacks.
    for (const char *option :
         {"--link", "--log", "--settings", "--answer-poll", "--connect-window", "--speed",
          "--speed-burst", "--reply-delay", "--noise-every", "--seed", "--silent", "--mute-after",
          "--hang-up-after", "--help", "--version"})
        QVERIFY2(options.helpText.contains(QLatin1String(option)), option);
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestUnitOptions)
#include "test_unitoptions.moc"
