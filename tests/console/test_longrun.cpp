// Hours of the program's life run through in moments: tick by tick on an in-memory line, with no
// real time. Nothing may overflow, grow or stop working.

#include <QtTest>

#include <QFile>

#include "console/Pacing.h"
#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/ConsoleRig.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;

#ifndef __has_feature
#define __has_feature(x) 0
#endif

namespace {

// Resident memory of this process in KiB.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

bool underMemoryChecker()
{
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    return true;
#else
    return qgetenv("LD_PRELOAD").contains("vgpreload");
#endif
}

constexpr int TicksPerHour(int periodMs)
{
    return 3600 * 1000 / periodMs;
}

} // namespace

class LongRunTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fourHoursOfSetUpAgainstASilentUnit();
    void twentyFourHoursOfSpeedTicks();

private:
    std::unique_ptr<ConsoleRig> rig;
    MemoryPorts *ports = nullptr;
    RecordingView *view = nullptr;
    UnitConsole *console = nullptr;
};

void LongRunTest::init()
{
    rig = std::make_unique<ConsoleRig>();
    ports = &rig->ports;
    view = &rig->view;
    console = rig->console.get();
}

void LongRunTest::cleanup()
{
    rig.reset();
}

void LongRunTest::fourHoursOfSetUpAgainstASilentUnit()
{
    // The user clicks Set Up Remote again each time it gives up, for four hours.
    MemoryLine &line = ports->line(0);
    int giveUps = 0;
    for (int tick = 0; tick < 4 * TicksPerHour(Pacing::SetUpTickMs); ++tick) {
        if (timerInterval(*console, 2) == 0) {
            console->Command1_Click();
            ++giveUps;
        }
        console->Timer2_Timer();
        QVERIFY(rig->variables.ConnectAttempts >= 0 && rig->variables.ConnectAttempts <= 50);
        line.sent.clear();
    }
    QVERIFY(giveUps > 700);

    // Still works: a unit that finally answers is connected.
    while (rig->variables.AwaitingReply)
        console->Timer2_Timer();
    console->Timer2_Timer();
    line.receive(QByteArray(1, char(Connected)));
    console->Timer2_Timer();
    console->Timer2_Timer();
    QCOMPARE(view->status, QStringLiteral("Connected "));
}

void LongRunTest::twentyFourHoursOfSpeedTicks()
{
    // A unit that floods the line with 64 speeds a second while one a second is taken. Without
    // its 1024-byte cap the receive buffer would hold 63 x 86,400 bytes (over 5 MiB) by the end.
    constexpr int BytesPerTick = 64;
    constexpr int ReceiveCap = 1024;
    MemoryLine &line = ports->line(0);
    console->Command5_Click();
    long afterFirstHour = 0;
    for (int tick = 0; tick < 24 * TicksPerHour(1000); ++tick) {
        line.receive(QByteArray(BytesPerTick, char(tick % 256)));
        console->Timer1_Timer();
        view->meterCalls.clear(); // the test's own record, not the program's
        QVERIFY(rig->variables.LastSpeed >= 0 && rig->variables.LastSpeed <= 255);
        if (tick == TicksPerHour(1000))
            afterFirstHour = residentKiB();
    }
    const long grown = residentKiB() - afterFirstHour;
    // AddressSanitizer and valgrind hold freed memory back on purpose, so resident memory says
    // nothing under them; their leak checkers watch the same run instead. An uncapped buffer
    // would grow by about 5,000 KiB in these 23 hours.
    if (!underMemoryChecker())
        QVERIFY2(grown < 1024, qPrintable(QStringLiteral("grew %1 KiB in 23 hours").arg(grown)));

    // Before anything clears it, the buffer holds exactly its cap: the oldest bytes, kept in
    // order, the newer ones dropped on arrival.
    line.receive(QByteArray(BytesPerTick, char(1)));
    qsizetype waiting = 0;
    while (SioGetc(0) >= 0)
        ++waiting;
    QCOMPARE(waiting, qsizetype(ReceiveCap));

    // Still bounded and working: once cleared, the next tick shows the next byte sent.
    line.receive(QByteArray(BytesPerTick, char(50)));
    console->Command5_Click();
    line.receive(QByteArray(1, char(77)));
    console->Timer1_Timer();
    QCOMPARE(view->speed, QStringLiteral("77 mph"));
    QCOMPARE(view->frequency, QStringLiteral("169 Hz"));
}

QTEST_GUILESS_MAIN(LongRunTest)
#include "test_longrun.moc"
