// 100 KiB arrive at once while the speed ticks run. The simulated unit cannot send that much
// faster than its line takes it, so the test plays the unit on a pseudo-terminal of its own.
// The program keeps answering, sends nothing, keeps its memory, shows the oldest bytes kept in
// order, and connects afterwards as usual.

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include "ProcessMemory.h"
#include "ProgramProcess.h"
#include "support/PseudoTerminal.h"
#include "WireBytes.h"

using namespace WireBytes;

namespace {

constexpr qsizetype FloodBytes = 100 * 1024;
// A program that kept the flood would hold 100 KiB more; one that drops what its receive buffer
// cannot take grows by some 20 KiB over the test.
constexpr qint64 FloodToleranceKb = 64;

// The speeds shown at the next ticks, as the program's display changes over that many ms.
QList<int> speedsShownOver(ProgramProcess &program, int ms)
{
    static const QRegularExpression speed(QStringLiteral("^(\\d+) mph$"));
    QList<int> shown;
    QString last = program.text(QStringLiteral("Form1.Speeds"));
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < ms) {
        QTest::qWait(50);
        const QString now = program.text(QStringLiteral("Form1.Speeds"));
        if (now == last)
            continue;
        const QRegularExpressionMatch match = speed.match(now);
        shown.append(match.hasMatch() ? match.captured(1).toInt() : -1);
        last = now;
    }
    return shown;
}

} // namespace

class TestEndToEndFlood : public QObject
{
    Q_OBJECT

private slots:
    void floodDuringSpeedTicks();
};

void TestEndToEndFlood::floodDuringSpeedTicks()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    ProgramProcess program;
    QVERIFY(program.start(line.slavePath()) && program.showMainWindow());
    QCOMPARE(program.text(QStringLiteral("Form1.Status")), QStringLiteral("Port Open 1"));
    QVERIFY(program.click(QStringLiteral("Form1.Command5")));
    // After the first tick, whose clock text loads the locale's formats once.
    QTRY_VERIFY_WITH_TIMEOUT(!program.text(QStringLiteral("Form1.RTC")).isEmpty(), 3000);

    const qint64 pid = program.process().processId();
    const qint64 memoryBefore = residentKb(pid);
    const qint64 peakBefore = peakResidentKb(pid);

    // Byte by byte as fast as the line takes them (a byte either goes or waits), the hook asked
    // every 4 KiB: the program must answer while it is flooded. The bytes count up from 1, so
    // that every byte shown changes the display.
    QElapsedTimer flooding;
    flooding.start();
    qint64 slowestAnswerMs = 0;
    for (qsizetype sent = 0; sent < FloodBytes;) {
        if (!line.send(QByteArray(1, static_cast<char>((sent + 1) % 256))))
            continue;
        if (++sent % 4096 == 0) {
            QElapsedTimer answer;
            answer.start();
            QVERIFY(!program.text(QStringLiteral("Form1.Speeds")).isEmpty());
            slowestAnswerMs = qMax(slowestAnswerMs, answer.elapsed());
        }
    }
    const qint64 floodMs = flooding.elapsed();

    // The ticks go on, one byte a second, oldest first: consecutive bytes of the flood.
    const QList<int> shown = speedsShownOver(program, 2600);
    QVERIFY2(shown.size() >= 2, qPrintable(QStringLiteral("%1 speeds shown").arg(shown.size())));
    QCOMPARE(shown[1], (shown[0] + 1) % 256);
    QCOMPARE(program.text(QStringLiteral("Form1.Status")),
             QStringLiteral("Receiving speed data 0"));
    QCOMPARE(line.receive(1, 100), QByteArray());

    const qint64 memoryAfter = residentKb(pid);
    const qint64 peakAfter = peakResidentKb(pid);
    qInfo("%lld bytes in %lld ms, slowest hook answer %lld ms; resident memory %lld KiB before, "
          "%lld KiB after; peak %lld KiB before, %lld KiB after",
          qint64(FloodBytes), floodMs, slowestAnswerMs, memoryBefore, memoryAfter, peakBefore,
          peakAfter);
    QVERIFY(slowestAnswerMs < 1000);
    QVERIFY(stayedFlat(memoryBefore, memoryAfter, FloodToleranceKb));
    QVERIFY(stayedFlat(peakBefore, peakAfter, FloodToleranceKb));

    // The line still works both ways: the test answers every poll with 'C'. A speed tick may
    // take a 'C' first; the set-up then polls again.
    QVERIFY(program.click(QStringLiteral("Form1.Command1")));
    QElapsedTimer setUp;
    setUp.start();
    while (program.text(QStringLiteral("Form1.Status")) != u"Connected ") {
        QVERIFY(setUp.elapsed() < 15000);
        const QByteArray polls = line.receive(1, 50);
        QCOMPARE(polls, QByteArray(polls.size(), char(Poll)));
        if (!polls.isEmpty())
            QVERIFY(line.send(QByteArray(1, char(Connected))));
    }
    QVERIFY(program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndFlood)
#include "test_e2e_flood.moc"
