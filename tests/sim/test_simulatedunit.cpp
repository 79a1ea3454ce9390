// The simulated unit's protocol behaviour, driven byte by byte with explicit times.

#include <QTest>

#include "SimulatedUnit.h"

using namespace UnitProtocol;
using Mode = SimulatedUnit::Mode;

namespace {

// A byte on the line and when it passed.
struct Timed
{
    // Milliseconds on the time scale of the test, which starts at 0 when the unit is created.
    qint64 ms;
    quint8 byte;
    bool operator==(const Timed &) const = default;
};

// Writes each byte as value@time, so that {1000, 120} becomes "120@1000". Comparing these texts
// makes a failed test show both exchanges in full.
QString describe(const QList<Timed> &bytes)
{
    QStringList items;
    for (const Timed &timed : bytes)
        items << QStringLiteral("%1@%2").arg(timed.byte).arg(timed.ms);
    return items.join(u' ');
}

// Plays the PC's bytes to the unit at their times and collects everything the unit sends
// until untilMs, following nextEventMs() as a real event loop would.
QList<Timed> play(SimulatedUnit &unit, const QList<Timed> &fromPc, qint64 untilMs)
{
    QList<Timed> sent;
    // Takes everything due up to and including the limit. A negative next time means that nothing
    // is scheduled and ends the loop.
    auto takeUpTo = [&](qint64 limit) {
        for (qint64 next = unit.nextEventMs(); next >= 0 && next <= limit;
             next = unit.nextEventMs()) {
            for (const char c : unit.takeOutput(next))
                sent.append({next, static_cast<quint8>(c)});
        }
    };
    for (const Timed &pc : fromPc) {
        // What is due at the very moment of a PC byte is taken before the unit sees that byte, so
        // the byte can't alter it.
        takeUpTo(pc.ms);
        unit.receive(pc.byte, pc.ms);
        // Collects an immediate answer under the time of the byte that caused it.
        for (const char c : unit.takeOutput(pc.ms))
            sent.append({pc.ms, static_cast<quint8>(c)});
    }
    takeUpTo(untilMs);
    return sent;
}

// Polls as the program sends them: every 400 ms from 200 ms.
QList<Timed> polls(int count, qint64 firstMs = 200)
{
    QList<Timed> bytes;
    // Gives 200, 600 and 1000 ms for three polls with the default start, which is why a unit that
    // answers the third poll does so at 1000.
    for (int i = 0; i < count; ++i)
        bytes.append({firstMs + 400 * i, Poll});
    return bytes;
}

// A download as the program paces it: 'R', then an acknowledgement every 200 ms.
QList<Timed> download(qint64 startMs)
{
    QList<Timed> bytes{{startMs, ReadParameters}};
    // Five acknowledgements fetch six settings, because the first setting already answers the read
    // request. From 1000 ms they fall at 1200, 1400, 1600, 1800 and 2000.
    for (int i = 1; i <= 5; ++i)
        bytes.append({startMs + 200 * i, Poll});
    return bytes;
}

// An upload as the program paces it: 'W', then a setting every 125 ms.
QList<Timed> upload(qint64 startMs, const UnitParameters &settings)
{
    QList<Timed> bytes{{startMs, WriteParameters}};
    // For a start at 1000 ms the settings follow at 1125, 1250 and so on up to 1750.
    for (int i = 0; i < ParameterCount; ++i)
        bytes.append({startMs + 125 * (i + 1), settings[i]});
    return bytes;
}

// Without speed reports the output holds protocol bytes alone. The six settings all differ, so a
// skipped or swapped one is noticed.
UnitBehaviour quietUnit()
{
    UnitBehaviour behaviour;
    behaviour.speed = SpeedProfile::off();
    behaviour.settings = {120, 5, 1, 70, 85, 15};
    return behaviour;
}

} // namespace

// The macro has to stand at global scope, outside the unnamed namespace. The test data travel
// through Qt's meta-type system.
Q_DECLARE_METATYPE(Timed)

class TestSimulatedUnit : public QObject
{
    Q_OBJECT

private slots:
    void exchanges_data();
    void exchanges();
    void speedReports_data();
    void speedReports();
    void pollingStopsTheSpeedReports();
    void replyDelay();
    void lineFaults_data();
    void lineFaults();
    void noiseIsRepeatableForASeed();
};

// Each row gives the unit's behaviour, the PC's bytes with their times, the bytes expected back,
// and the mode and settings at the end. Most rows start with the one poll at 200 ms that connects
// the unit.
void TestSimulatedUnit::exchanges_data()
{
    QTest::addColumn<UnitBehaviour>("behaviour");
    QTest::addColumn<QList<Timed>>("fromPc");
    QTest::addColumn<QList<Timed>>("expected");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<UnitParameters>("settings");

    const UnitBehaviour quiet = quietUnit();
    const UnitParameters original = quiet.settings;
    const UnitParameters written = {12, 34, 0, 65, 75, 20};
    const QList<Timed> connected = polls(1);
    const QList<Timed> settingsOut = {{1000, 120}, {1200, 5},  {1400, 1},
                                      {1600, 70},  {1800, 85}, {2000, 15}};

    QTest::newRow("answers the first poll")
        << quiet << polls(1) << QList<Timed>{{200, Connected}} << Mode::Connected << original;
    UnitBehaviour third = quiet;
    third.answerPoll = 3;
    QTest::newRow("answers the third poll")
        << third << polls(3) << QList<Timed>{{1000, Connected}} << Mode::Connected << original;
    UnitBehaviour never = quiet;
    // Zero stands for no poll at all, so the unit stays in its running mode however often it is
    // polled.
    never.answerPoll = 0;
    QTest::newRow("power not cycled: never answers")
        << never << polls(5) << QList<Timed>{} << Mode::Running << original;
    UnitBehaviour window = quiet;
    // The first poll at 200 ms comes too late for a window of 150 ms. The next row widens the
    // window to 250 ms; the row above it has its own copy and isn't affected.
    window.connectWindowMs = 150;
    QTest::newRow("polling starts after the connect window")
        << window << polls(3) << QList<Timed>{} << Mode::Running << original;
    window.connectWindowMs = 250;
    QTest::newRow("polling starts within the connect window")
        << window << polls(1) << QList<Timed>{{200, Connected}} << Mode::Connected << original;
    // Polls at 200 and 600 ms are followed by a pause. Had the count gone on, the poll at 3000
    // would be the third; starting afresh, the one at 3800 is.
    QTest::newRow("hand-shake abandoned, then polled afresh")
        << third << polls(2) + polls(3, 3000) << QList<Timed>{{3800, Connected}} << Mode::Connected
        << original;

    QTest::newRow("download: setting 0 at once, the next one per acknowledgement")
        << quiet << connected + download(1000) << QList<Timed>{{200, Connected}} + settingsOut
        << Mode::Connected << original;
    // The request at 1400 ms brings setting 0 (120) again instead of setting 2, so a new request
    // discards the position reached.
    QTest::newRow("download restarted by a second read request")
        << quiet
        << connected + QList<Timed>{{1000, ReadParameters}, {1200, Poll}, {1400, ReadParameters}}
        << QList<Timed>{{200, Connected}, {1000, 120}, {1200, 5}, {1400, 120}} << Mode::Connected
        << original;
    QTest::newRow("download abandoned when the acknowledgements stop")
        << quiet << connected + QList<Timed>{{1000, ReadParameters}, {1200, Poll}}
        << QList<Timed>{{200, Connected}, {1000, 120}, {1200, 5}} << Mode::Connected << original;
    QTest::newRow("an acknowledgement after the last setting is ignored")
        << quiet << connected + download(1000) + QList<Timed>{{2200, Poll}}
        << QList<Timed>{{200, Connected}} + settingsOut << Mode::Connected << original;

    QTest::newRow("upload: the six bytes become the settings")
        << quiet << connected + upload(1000, written) << QList<Timed>{{200, Connected}}
        << Mode::Connected << written;
    // While an upload runs, a byte is data whatever its value. None of these may reset the unit or
    // start a download.
    const UnitParameters commandBytes = {ResetUnit,      ResetRelease,    Poll,
                                         ReadParameters, WriteParameters, Connected};
    QTest::newRow("upload: command bytes are settings too")
        << quiet << connected + upload(1000, commandBytes) << QList<Timed>{{200, Connected}}
        << Mode::Connected << commandBytes;
    // The first four entries are the write request and three settings. After the silence the read
    // request at 3000 is a command again, not the fourth setting, and the old settings come back.
    QTest::newRow("upload: a partial upload is dropped")
        << quiet << connected + upload(1000, written).mid(0, 4) + download(3000)
        << QList<Timed>{{200, Connected}, {3000, 120}, {3200, 5}, {3400, 1},
                        {3600, 70},       {3800, 85},  {4000, 15}}
        << Mode::Connected << original;
    QTest::newRow("upload then download reads the new settings")
        << quiet << connected + upload(1000, written) + download(3000)
        << QList<Timed>{{200, Connected}, {3000, 12}, {3200, 34}, {3400, 0},
                        {3600, 65},       {3800, 75}, {4000, 20}}
        << Mode::Connected << written;

    // No release follows, so the unit is still resetting when the two quiet seconds have passed.
    QTest::newRow("reset: waits for the release, however long")
        << quiet << connected + QList<Timed>{{1000, ResetUnit}} << QList<Timed>{{200, Connected}}
        << Mode::Resetting << original;
    QTest::newRow("reset: powers up again and accepts a new connection, settings kept")
        << quiet
        << connected + upload(1000, written) +
               QList<Timed>{{3000, ResetUnit}, {9000, ResetRelease}} + polls(1, 9500)
        << QList<Timed>{{200, Connected}, {9500, Connected}} << Mode::Connected << written;
    // Three settings are out when the reset comes at 1500 ms. After the release nothing of the
    // download is resumed, and the unit runs unconnected.
    QTest::newRow("reset in the middle of a download")
        << quiet
        << connected + download(1000).mid(0, 3) +
               QList<Timed>{{1500, ResetUnit}, {1600, ResetRelease}}
        << QList<Timed>{{200, Connected}, {1000, 120}, {1200, 5}, {1400, 1}} << Mode::Running
        << original;
    // A poll byte counts as an acknowledgement only during a download; here it must bring neither
    // a setting nor a second connect answer.
    QTest::newRow("connected: stray bytes are ignored")
        << quiet << connected + QList<Timed>{{1000, Poll}, {1100, ResetRelease}, {1200, 200}}
        << QList<Timed>{{200, Connected}} << Mode::Connected << original;
    QTest::newRow("running: commands are ignored")
        << never << QList<Timed>{{200, ReadParameters}, {400, WriteParameters}, {600, ResetUnit}}
        << QList<Timed>{} << Mode::Running << original;
}

void TestSimulatedUnit::exchanges()
{
    QFETCH(UnitBehaviour, behaviour);
    QFETCH(QList<Timed>, fromPc);
    QFETCH(QList<Timed>, expected);
    QFETCH(Mode, mode);
    QFETCH(UnitParameters, settings);

    // Two quiet seconds at the end: long enough for an abandoned exchange to time out.
    SimulatedUnit unit(behaviour, 0);
    // The end is reckoned from the last PC byte, so every row needs at least one.
    const QList<Timed> sent = play(unit, fromPc, fromPc.constLast().ms + 2000);
    QCOMPARE(describe(sent), describe(expected));
    QCOMPARE(unit.mode(), mode);
    QCOMPARE(unit.settings(), settings);
}

void TestSimulatedUnit::speedReports_data()
{
    QTest::addColumn<SpeedProfile>("profile");
    QTest::addColumn<int>("burst");
    QTest::addColumn<QList<Timed>>("expected");

    QTest::newRow("constant, once a second")
        << SpeedProfile::constant(60) << 1 << QList<Timed>{{1000, 60}, {2000, 60}, {3000, 60}};
    QTest::newRow("a list repeats")
        << SpeedProfile::list({10, 20}) << 1 << QList<Timed>{{1000, 10}, {2000, 20}, {3000, 10}};
    // The position in the list carries over from burst to burst: 1, 2, 3, then 4, 1, 2, then 3, 4,
    // 1.
    QTest::newRow("bursts take the next values")
        << SpeedProfile::list({1, 2, 3, 4}) << 3
        << QList<Timed>{{1000, 1}, {1000, 2}, {1000, 3}, {2000, 4}, {2000, 1},
                        {2000, 2}, {3000, 3}, {3000, 4}, {3000, 1}};
    QTest::newRow("the drive starts stopped and accelerates")
        << SpeedProfile::driveCycle() << 1 << QList<Timed>{{1000, 0}, {2000, 0}, {3000, 0}};
    QTest::newRow("off") << SpeedProfile::off() << 1 << QList<Timed>{};
}

void TestSimulatedUnit::speedReports()
{
    QFETCH(SpeedProfile, profile);
    QFETCH(int, burst);
    QFETCH(QList<Timed>, expected);

    UnitBehaviour behaviour = quietUnit();
    behaviour.speed = profile;
    behaviour.speedBurst = burst;
    SimulatedUnit unit(behaviour, 0);
    // With no input from the PC, 3500 ms leaves room for the reports at 1000, 2000 and 3000 but
    // not for a fourth.
    QCOMPARE(describe(play(unit, {}, 3500)), describe(expected));
}

void TestSimulatedUnit::pollingStopsTheSpeedReports()
{
    // The speed stops at the first poll, stays off while connected and comes back, counted
    // from the start of the drive, when the unit powers up again after a reset.
    UnitBehaviour behaviour = quietUnit();
    behaviour.speed = SpeedProfile::list({30, 40, 50});
    behaviour.answerPoll = 2;
    SimulatedUnit unit(behaviour, 0);
    const QList<Timed> fromPc = {
        {1500, Poll}, {1900, Poll}, {5000, ResetUnit}, {5100, ResetRelease}};
    // The report due at 2000 is missing because polling began at 1500. After the release at 5100
    // the first report comes a second later, at 6100, with the first value of the list again.
    QCOMPARE(describe(play(unit, fromPc, 7200)),
             describe({{1000, 30}, {1900, Connected}, {6100, 30}, {7100, 40}}));
}

// Steps the unit by hand, since play() would hide that nothing is ready at 200 ms. The answer is
// announced for 200 + 250 = 450 ms and is there at that time.
void TestSimulatedUnit::replyDelay()
{
    UnitBehaviour behaviour = quietUnit();
    behaviour.replyDelayMs = 250;
    SimulatedUnit unit(behaviour, 0);
    unit.receive(Poll, 200);
    QVERIFY(unit.takeOutput(200).isEmpty());
    QCOMPARE(unit.nextEventMs(), 450);
    QCOMPARE(unit.takeOutput(450), QByteArray(1, char(Connected)));
}

void TestSimulatedUnit::lineFaults_data()
{
    QTest::addColumn<UnitBehaviour>("behaviour");
    QTest::addColumn<QList<Timed>>("fromPc");
    QTest::addColumn<QList<Timed>>("expected");
    QTest::addColumn<bool>("hungUp");

    // Speed reports would be due at 1000 and 2000 ms, before the first poll at 2500, so the row
    // covers reports, the connect answer and a download in one.
    UnitBehaviour silent = quietUnit();
    silent.silent = true;
    silent.speed = SpeedProfile::constant(60);
    QTest::newRow("silent: obeys but says nothing")
        << silent << polls(1, 2500) + download(3000) << QList<Timed>{} << false;

    // The connect answer and two settings get through; the acknowledgement at 1400 ms and those
    // after it bring nothing.
    UnitBehaviour mute = quietUnit();
    mute.muteAfter = 3;
    QTest::newRow("falls silent after three bytes")
        << mute << polls(1) + download(1000)
        << QList<Timed>{{200, Connected}, {1000, 120}, {1200, 5}} << false;

    // The third byte received is the acknowledgement at 1200 ms. The line drops on its arrival, so
    // setting 1 (5) is never sent.
    UnitBehaviour hangUp = quietUnit();
    hangUp.hangUpAfter = 3;
    QTest::newRow("hangs up on the third byte, before answering it")
        << hangUp << polls(1) + download(1000) << QList<Timed>{{200, Connected}, {1000, 120}}
        << true;
}

void TestSimulatedUnit::lineFaults()
{
    QFETCH(UnitBehaviour, behaviour);
    QFETCH(QList<Timed>, fromPc);
    QFETCH(QList<Timed>, expected);
    QFETCH(bool, hungUp);

    SimulatedUnit unit(behaviour, 0);
    QCOMPARE(describe(play(unit, fromPc, 6000)), describe(expected));
    QCOMPARE(unit.hungUp(), hungUp);
    // A line that was hung up has nothing left to schedule.
    if (hungUp)
        QCOMPARE(unit.nextEventMs(), -1);
}

// Noise every 300 ms falls at 300, 600 and 900 within the first second. Two units with equal seeds
// must produce the same bytes at the same times.
void TestSimulatedUnit::noiseIsRepeatableForASeed()
{
    UnitBehaviour behaviour = quietUnit();
    behaviour.noiseEveryMs = 300;
    behaviour.seed = 7;
    SimulatedUnit first(behaviour, 0);
    SimulatedUnit second(behaviour, 0);
    const QList<Timed> noise = play(first, {}, 1000);
    QCOMPARE(noise.size(), 3);
    QCOMPARE(noise[0].ms, 300);
    QCOMPARE(noise[2].ms, 900);
    QCOMPARE(describe(play(second, {}, 1000)), describe(noise));

    // Noise goes on in every mode, also in the middle of a download.
    SimulatedUnit connected(behaviour, 0);
    const QList<Timed> sent = play(connected, polls(1, 100) + download(1000), 2000);
    // One connect answer, six settings and six noise bytes, at 300 to 1800 ms. The noise must
    // neither replace nor delay a setting.
    QCOMPARE(sent.size(), 1 + 6 + 6);
}

QTEST_GUILESS_MAIN(TestSimulatedUnit)
#include "test_simulatedunit.moc"
