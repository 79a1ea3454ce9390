// ombrel-unit as a program: its command line, the protocol on a real pseudo-terminal, its byte
// log and how it ends.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "FullDisk.h"
#include "ProcessCpu.h"
#include "protocol/UnitProtocol.h"
#include "UnitProcess.h"

using namespace UnitProtocol;

namespace {

// The PC's end of the line: the unit's link opened as a raw serial port.
class PcEnd
{
public:
    // A failed open leaves the descriptor at -1, which isOpen() reports. The line settings are
    // touched after a successful open alone.
    explicit PcEnd(const QString &path)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
        // O_NONBLOCK makes a read with no data return at once, without which receive() could not
        // keep its timeout.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        termios settings{};
        // Without raw mode the terminal would hold input back until a newline, echo it and
        // translate some values: a written 10 would go out as 13, 10.
        tcgetattr(m_fd, &settings);
        cfmakeraw(&settings);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    ~PcEnd() { close(); }
    PcEnd(const PcEnd &) = delete;
    PcEnd &operator=(const PcEnd &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // A short write counts as a failure, and a full buffer fails instead of waiting, since the
    // descriptor is non-blocking.
    bool send(const QByteArray &bytes)
    {
        return m_fd >= 0 && ::write(m_fd, bytes.constData(), bytes.size()) == bytes.size();
    }
    // Up to count bytes, waiting at most timeoutMs; stops early when the line goes dead.
    QByteArray receive(int count, int timeoutMs = 2000)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        // One read takes up to 64 bytes, so bytes that have already arrived beyond count are
        // returned too. A comparison with the exact reply therefore also fails on a surplus byte.
        while (bytes.size() < count && !deadline.hasExpired() && !m_lineDead) {
            char buffer[64];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // On Linux a read gives EIO once the other side of the pseudo-terminal is closed.
            // Other errors, such as EAGAIN for no data yet, lead to a 5 ms wait that keeps the
            // event loop running.
            if (n > 0)
                bytes.append(buffer, n);
            else if (n == 0 || errno == EIO)
                m_lineDead = true;
            else
                QTest::qWait(5);
        }
        return bytes;
    }
    // Set by receive() alone, so a hang-up shows here after a read has met it, and it stays set
    // from then on.
    bool lineDead() const { return m_lineDead; }
    void close()
    {
        // Resetting the descriptor makes a second call harmless, as when the destructor follows an
        // explicit close().
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    bool m_lineDead = false;
};

// Takes protocol constants and plain numbers alike, each cast to one byte: bytes({9}) is the
// single value 9, not the digit '9'.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(static_cast<char>(value));
    return result;
}

} // namespace

// Each test starts a program of its own, so no state passes from one to the next. Qt Test calls a
// slot once for each row that the slot of the same name ending in _data has added.
class TestUnitProgram : public QObject
{
    Q_OBJECT

private slots:
    void help();
    void refusedCommandLine_data();
    void refusedCommandLine();
    void protocolOnTheLine();
    void speedOnceASecond();
    void pcClosesAndReopensItsPort();
    void hangsUpMidExchange();
    void endsWhenTheLogFillsUp();
    void endsCleanlyOnSignals_data();
    void endsCleanlyOnSignals();
};

void TestUnitProgram::help()
{
    QProcess unit;
    unit.start(QStringLiteral(OMBREL_UNIT_BINARY), {QStringLiteral("--help")});
    QVERIFY(unit.waitForFinished(UnitExitWaitMs));
    QCOMPARE(unit.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(unit.readAllStandardOutput());
    QVERIFY(text.contains(QStringLiteral("--hang-up-after")));
    QVERIFY(text.contains(QStringLiteral("How the unit behaves")));
}

void TestUnitProgram::refusedCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The rows expect 2 for arguments that cannot be understood, and 1 for well-formed ones whose
    // link or log cannot be used.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option") << QStringList{"--turbo"} << 2 << "turbo";
    QTest::newRow("bad value") << QStringList{"--speed", "fast"} << 2 << "--speed";
    // The unit's own binary serves as a file that is sure to exist and must not be replaced by a
    // link.
    QTest::newRow("link over a file")
        << QStringList{"--link", QStringLiteral(OMBREL_UNIT_BINARY)} << 1 << "not a link";
    QTest::newRow("log in no folder")
        << QStringList{"--log", "/nonexistent/folder/unit.log"} << 1 << "log";
    // Opens, and takes no line: the unit does not run on without its log.
    QTest::newRow("log on a full device")
        << QStringList{"--log", "/dev/full"} << 1
        << "cannot write the log /dev/full: No space left on device";
}

void TestUnitProgram::refusedCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcess unit;
    unit.start(QStringLiteral(OMBREL_UNIT_BINARY), arguments);
    // The program has to end by itself here: one that ignored the bad argument and ran on would
    // fail this wait.
    QVERIFY(unit.waitForFinished(UnitExitWaitMs));
    QCOMPARE(unit.exitCode(), exitCode);
    const QString error = QString::fromLocal8Bit(unit.readAllStandardError());
    QVERIFY2(error.startsWith(QStringLiteral("ombrel-unit: ")) && error.contains(message),
             qPrintable(error));
}

void TestUnitProgram::protocolOnTheLine()
{
    UnitProcess unit;
    const double started = monotonicNowMs();
    // The six values differ and are in no sorted order, so a swapped or repeated setting shows.
    // With speed off, the replies are the only bytes the unit sends.
    QVERIFY(unit.start({"--settings", "9,8,1,7,6,5", "--speed", "off"}));
    QVERIFY(unit.outputLines().contains(QStringLiteral("settings 9,8,1,7,6,5")));
    QVERIFY(unit.outputLines().contains(QStringLiteral("mode running")));
    PcEnd pc(unit.linkPath());
    QVERIFY(pc.isOpen());

    QVERIFY(pc.send(bytes({Poll})));
    QCOMPARE(pc.receive(1), bytes({Connected}));
    // The command itself brings the first setting, 9. Each of the five polls that follow fetches
    // one more, 8 to 5.
    QVERIFY(pc.send(bytes({ReadParameters})));
    QCOMPARE(pc.receive(1), bytes({9}));
    for (const int setting : {8, 1, 7, 6, 5}) {
        QVERIFY(pc.send(bytes({Poll})));
        QCOMPARE(pc.receive(1), bytes({setting}));
    }
    QVERIFY(pc.send(bytes({WriteParameters, 1, 2, 3, 4, 5, 6})));
    // An upload gets no reply byte, so the printed line is what tells that all six values have
    // arrived.
    QVERIFY(unit.waitForOutputLine(QStringLiteral("settings 1,2,3,4,5,6")));
    const double finished = monotonicNowMs();

    // Every byte is in the log, both ways, in the order it passed, on the test's own clock.
    const QList<LoggedByte> log = unit.loggedBytes();
    // The flag true picks the bytes from the PC, false those from the unit: 14 one way and 7 the
    // other.
    QCOMPARE(valuesOf(log, true), QList<quint8>({Poll, ReadParameters, Poll, Poll, Poll, Poll, Poll,
                                                 WriteParameters, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(valuesOf(log, false), QList<quint8>({Connected, 9, 8, 1, 7, 6, 5}));
    for (qsizetype i = 0; i < log.size(); ++i) {
        QVERIFY(log[i].ms >= started && log[i].ms <= finished);
        QVERIFY(i == 0 || log[i].ms >= log[i - 1].ms);
    }
    const QStringList modes = unit.outputLines().filter(QStringLiteral("mode "));
    // Each transfer has to lead back to connected, the download as well as the upload.
    QCOMPARE(modes,
             QStringList({"mode running", "mode connecting", "mode connected", "mode downloading",
                          "mode connected", "mode uploading", "mode connected"}));
    QCOMPARE(unit.stop(), 0);
}

void TestUnitProgram::speedOnceASecond()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--speed", "10,20,30"}));
    PcEnd pc(unit.linkPath());
    // Two bytes a second apart can take about two seconds to come, which the default timeout would
    // barely cover.
    QCOMPARE(pc.receive(2, 4000), bytes({10, 20}));
    // The unit logs a byte just after writing it: the PC can have it before the log does.
    QVERIFY(unit.waitForLogged(false, 20));
    // The gap comes from the times in the unit's log, so the 5 ms steps of receive() do not blur
    // it. It may lie between 960 and 1040 ms.
    const QList<double> gaps = spacings(timesOf(unit.loggedBytes(), false));
    QVERIFY(!gaps.isEmpty());
    QVERIFY2(qAbs(gaps[0] - 1000) <= 40, qPrintable(QString::number(gaps[0])));
}

void TestUnitProgram::pcClosesAndReopensItsPort()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--speed", "off"}));
    {
        PcEnd first(unit.linkPath());
        QVERIFY(first.isOpen());
    }
    // A closed port must not keep the unit busy...
    const double cpuBefore = cpuSeconds(unit.processId());
    QTest::qWait(500);
    const double cpuUsed = cpuSeconds(unit.processId()) - cpuBefore;
    // A loop spinning on the closed port would use close to 0.5 s of processor time in this half
    // second.
    QVERIFY2(cpuUsed < 0.1, qPrintable(QString::number(cpuUsed)));
    // ...nor deaf once the PC opens it again.
    PcEnd again(unit.linkPath());
    QVERIFY(again.send(bytes({Poll})));
    QCOMPARE(again.receive(1), bytes({Connected}));
}

void TestUnitProgram::hangsUpMidExchange()
{
    UnitProcess unit;
    QVERIFY(unit.start({"--speed", "off", "--hang-up-after", "2"}));
    PcEnd pc(unit.linkPath());
    QVERIFY(pc.send(bytes({Poll})));
    QCOMPARE(pc.receive(1), bytes({Connected}));
    QVERIFY(pc.send(bytes({ReadParameters})));
    // An empty result alone could also be a timeout; lineDead() below tells the hang-up apart from
    // a unit that is merely silent.
    QCOMPARE(pc.receive(1), QByteArray());
    QVERIFY(pc.lineDead());
    QVERIFY(unit.process().waitForFinished(UnitExitWaitMs));
    QCOMPARE(unit.process().exitCode(), 0);
    QVERIFY(unit.outputLines().contains(QStringLiteral("hang-up")));
    // exists() follows the link and is false for a dangling one as well, so isSymLink() has to
    // confirm that the link itself is gone.
    QVERIFY(!QFileInfo::exists(unit.linkPath()) && !QFileInfo(unit.linkPath()).isSymLink());
}

// A log that stops taking lines while the unit runs (its disk full) ends the unit with a message,
// not a unit that runs on with a log that has stopped.
void TestUnitProgram::endsWhenTheLogFillsUp()
{
    // Declared before disk, and so destroyed after it: the small file system lies inside this
    // folder.
    QTemporaryDir folder;
    SmallFileSystem disk(folder.filePath(QStringLiteral("small")));
    if (!disk.mounted())
        QSKIP(disk.why());
    const QString log = folder.filePath(QStringLiteral("small/unit.log"));
    QProcess unit;
    // The link goes in the outer folder, so the full disk affects the log and not the link.
    unit.start(QStringLiteral(OMBREL_UNIT_BINARY),
               {"--speed", "off", "--link", folder.filePath(QStringLiteral("com1")), "--log", log});
    QVERIFY(unit.waitForStarted(5000));
    QDeadlineTimer started(5000);
    // The disk may be filled only once the unit has started up, which the link shows. If it does
    // not appear within 5 s, the check that the port is open fails below.
    while (!QFileInfo::exists(folder.filePath(QStringLiteral("com1"))) && !started.hasExpired())
        QTest::qWait(10);
    QVERIFY(disk.fill());

    // Each byte is a line of the log: more than the page the log still has room in.
    PcEnd pc(folder.filePath(QStringLiteral("com1")));
    QVERIFY(pc.isOpen());
    QVERIFY(pc.send(QByteArray(300, char(Poll))));
    QVERIFY(unit.waitForFinished(UnitExitWaitMs));
    QCOMPARE(unit.exitCode(), 1);
    // Compared whole, so the message must come once and with nothing else beside it.
    QCOMPARE(
        QString::fromLocal8Bit(unit.readAllStandardError()),
        QStringLiteral("ombrel-unit: cannot write the log %1: No space left on device\n").arg(log));
}

void TestUnitProgram::endsCleanlyOnSignals_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl-C") << SIGINT;
    QTest::newRow("terminate") << SIGTERM;
    QTest::newRow("terminal closed") << SIGHUP;
}

void TestUnitProgram::endsCleanlyOnSignals()
{
    QFETCH(int, signalNumber);
    UnitProcess unit;
    QVERIFY(unit.start());
    // By default each of these signals kills a process outright, so exit code 0 and the removed
    // link show that the unit handles them.
    QCOMPARE(unit.stop(signalNumber), 0);
    QVERIFY(!QFileInfo(unit.linkPath()).isSymLink());
}

QTEST_GUILESS_MAIN(TestUnitProgram)
#include "test_unitprogram.moc"
