// One program on the unit's line at a time, against the simulated unit: a second ombrel-cli,
// reaching the line by another of its names (a link, or the pseudo-terminal itself), is refused
// with exit 3 and told who holds it, and the unit keeps what the first wrote; a serial terminal
// holding the line (picocom, which locks it) keeps ombrel-cli out before it sends a byte. The
// suite runs as root, whom the terminal's own exclusive mode does not stop.

#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "CliEndToEnd.h"
#include "support/PseudoTerminal.h"

using namespace WireBytes;

namespace {

// The unit's line: /dev/pts/N, as it prints it.
QString lineOf(UnitProcess &unit)
{
    const QString prefix = QStringLiteral("line ");
    for (const QString &line : unit.outputLines()) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

// Whether another program holds the device's lock.
bool lockedElsewhere(const QString &device)
{
    const int descriptor = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY);
    if (descriptor < 0)
        return false;
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return locked;
}

// Empty when the message refuses the port held by that program, else what is wrong with it.
// Another program on this machine may hold the line too (one that opened a path of a gone line
// whose number this one took): it is named as well.
QByteArray refusalMiss(const QString &error, const QString &device, const QString &program,
                       qint64 processId)
{
    const QString start =
        QStringLiteral("ombrel-cli: Could not open Port 1: No access to %1: in use by ")
            .arg(device);
    const QString holder = QStringLiteral("%1 (process %2)").arg(program).arg(processId);
    if (error.startsWith(start) && error.endsWith(u'\n') && error.contains(holder) &&
        error.count(u'\n') == 1)
        return QByteArray();
    return QStringLiteral("\"%1\" is not \"%2...%3...\"").arg(error, start, holder).toUtf8();
}

} // namespace

class TestCliPortInUse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoWritesAtOnceThroughTwoNames_data();
    void twoWritesAtOnceThroughTwoNames();
    void serialTerminalHoldingTheLine();
};

void TestCliPortInUse::initTestCase()
{
    qInfo("running as %s", geteuid() == 0 ? "root" : "a user");
}

void TestCliPortInUse::twoWritesAtOnceThroughTwoNames_data()
{
    QTest::addColumn<bool>("firstByLink"); // the first by the unit's link, the second by its line
    QTest::newRow("the link, then the line") << true;
    QTest::newRow("the line, then the link") << false;
}

void TestCliPortInUse::twoWritesAtOnceThroughTwoNames()
{
    QFETCH(bool, firstByLink);
    UnitProcess unit;
    QVERIFY(unit.start({"--settings", "120,5,1,70,85,15"}));
    const QString line = lineOf(unit);
    QVERIFY(!line.isEmpty());
    const QString firstPath = firstByLink ? unit.linkPath() : line;
    const QString secondPath = firstByLink ? line : unit.linkPath();

    CliProcess first;
    QVERIFY(first.start({"write", "11,22,no,33,44,55"}, firstPath));
    QVERIFY(unit.waitForLogged(true, Poll)); // it has the line
    CliProcess second;
    const CliResult refused = second.run({"write", "1,2,no,3,4,5"}, secondPath);
    QCOMPARE(refused.exitCode, 3);
    QCOMPARE(refused.out, QString());
    const QByteArray miss = refusalMiss(refused.err, secondPath, QStringLiteral("ombrel-cli"),
                                        first.process().processId());
    QVERIFY2(miss.isEmpty(), miss);

    const CliResult written = first.finish();
    QCOMPARE(written.exitCode, 0);
    QVERIFY2(written.out.startsWith(QStringLiteral("verified: ")), qPrintable(written.out));
    QVERIFY(unit.waitForOutputLine(QStringLiteral("settings 11,22,0,33,44,55")));
    QCOMPARE(unit.latestSettings(), QStringLiteral("11,22,0,33,44,55"));
    const QList<quint8> sent = valuesOf(unit.loggedBytes(), true);
    QCOMPARE(sent.count(WriteParameters), 1);
    QCOMPARE(
        valuesOf(untilFirst(fromFirst(unit.loggedBytes(), WriteParameters), ReadParameters), true),
        QList<quint8>({WriteParameters, 11, 22, 0, 33, 44, 55}));
}

void TestCliPortInUse::serialTerminalHoldingTheLine()
{
    const QString picocom = QStandardPaths::findExecutable(QStringLiteral("picocom"));
    if (picocom.isEmpty())
        QSKIP("picocom is not installed (the test packages bring it)");
    UnitProcess unit;
    QVERIFY(unit.start());
    const QString line = lineOf(unit);
    QVERIFY(!line.isEmpty());

    // picocom wants a terminal of its own to type on, and ends by signalling its whole process
    // group: it gets a session of its own.
    PseudoTerminal keyboard;
    QVERIFY(keyboard.isValid());
    const QByteArray keyboardPath = QFile::encodeName(keyboard.slavePath());
    QProcess terminal;
    terminal.setChildProcessModifier([&keyboardPath] {
        ::setsid();
        const int keys = ::open(keyboardPath.constData(), O_RDWR | O_NOCTTY);
        for (int standard = 0; standard < 3 && keys >= 0; ++standard)
            ::dup2(keys, standard);
    });
    terminal.start(picocom, {"--quiet", "--baud", "9600", line});
    QVERIFY(terminal.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(lockedElsewhere(line), 5000);

    CliProcess cli;
    const CliResult refused = cli.run({"read"}, unit.linkPath());
    QCOMPARE(refused.exitCode, 3);
    QCOMPARE(refused.out, QString());
    const QByteArray miss =
        refusalMiss(refused.err, unit.linkPath(), QStringLiteral("picocom"), terminal.processId());
    QVERIFY2(miss.isEmpty(), miss);
    QCOMPARE(valuesOf(unit.loggedBytes(), true), QList<quint8>());

    // Once the terminal lets go, the line is ombrel-cli's.
    terminal.terminate();
    QVERIFY(terminal.waitForFinished(5000));
    const CliResult read = cli.run({"read"}, unit.linkPath());
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.err, QString());
}

QTEST_GUILESS_MAIN(TestCliPortInUse)
#include "test_cli_portinuse.moc"
