// Which programs hold a device, from a process table: a folder of the test's own laid out as
// /proc is (a folder per process with its cmdline, comm and a link per open descriptor), then
// the system's own table with a pseudo-terminal this test holds.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "serial/DeviceHolders.h"
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// One process of a made-up table. Its descriptors lead to these paths ("loop": a link to itself,
// which cannot be followed); an empty cmdline or comm is left out.
struct TableProcess
{
    QString folder; // its number, or another name the table may hold
    QByteArray cmdline;
    QByteArray comm;
    QStringList descriptors;
    bool closed = false; // its fd folder has no read bit: only root may list it
};
using ProcessTable = QList<TableProcess>;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeTable(const QString &root, const ProcessTable &table, const QString &regularFile)
{
    for (const TableProcess &process : table) {
        const QDir folder(root + u'/' + process.folder);
        if (!QDir().mkpath(folder.filePath(QStringLiteral("fd"))))
            return false;
        if (!process.cmdline.isEmpty() &&
            !writeFile(folder.filePath(QStringLiteral("cmdline")), process.cmdline))
            return false;
        if (!process.comm.isEmpty() &&
            !writeFile(folder.filePath(QStringLiteral("comm")), process.comm))
            return false;
        for (qsizetype n = 0; n < process.descriptors.size(); ++n) {
            const QString link = folder.filePath(QStringLiteral("fd/%1").arg(n));
            QString target = process.descriptors[n];
            if (target == u"loop")
                target = link;
            else if (target == u"file")
                target = regularFile;
            if (!QFile::link(target, link))
                return false;
        }
        if (process.closed &&
            !QFile::setPermissions(folder.filePath(QStringLiteral("fd")), QFile::ExeOwner))
            return false;
    }
    return true;
}

// The folders a table closed made open again, so that they can be removed.
void openTable(const QString &root, const ProcessTable &table)
{
    for (const TableProcess &process : table) {
        QFile::setPermissions(root + u'/' + process.folder + QStringLiteral("/fd"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString holdersText(const QList<DeviceHolder> &holders)
{
    QStringList each;
    for (const DeviceHolder &holder : holders)
        each << QStringLiteral("%1=%2").arg(holder.processId).arg(holder.program);
    return each.join(u' ');
}

const QByteArray Cli("/usr/bin/ombrel-cli\0read\0", 25);
const QByteArray Picocom("picocom\0-b\0009600\0/dev/ttyUSB0\0", 29);

} // namespace

Q_DECLARE_METATYPE(ProcessTable)
Q_DECLARE_METATYPE(QList<DeviceHolder>)

class TestDeviceHolders : public QObject
{
    Q_OBJECT

private slots:
    void holdersFromTheProcessTable_data();
    void holdersFromTheProcessTable();
    void searchLeavesOutAndCounts_data();
    void searchLeavesOutAndCounts();
    void noProcessTable();
    void runningProcessesByNumber();
    void inUseTextNamesEachHolder_data();
    void inUseTextNamesEachHolder();
    void thisProcessHoldingAPseudoTerminal();
};

void TestDeviceHolders::holdersFromTheProcessTable_data()
{
    QTest::addColumn<ProcessTable>("table");
    QTest::addColumn<QString>("asked");   // the device asked about: a path, or "link" to /dev/null
    QTest::addColumn<QString>("holders"); // process=program, by process number

    const QString null = QStringLiteral("/dev/null");
    QTest::newRow("one holder among others")
        << ProcessTable{{"4242", Cli, "ombrel-cli\n", {"/dev/zero", null, "/dev/zero"}},
                        {"77", "bash\0", "bash\n", {"/dev/zero"}}}
        << null << "4242=ombrel-cli";
    QTest::newRow("asked by another name")
        << ProcessTable{{"4242", Cli, "ombrel-cli\n", {null}}} << "link"
        << "4242=ombrel-cli";
    QTest::newRow("several, by process number, each once")
        << ProcessTable{{"4242", Cli, "ombrel-cli\n", {null, null}},
                        {"17", Picocom, "picocom\n", {"/dev/zero", null}},
                        {"300", "sleep\0", "sleep\n", {"/dev/full"}}}
        << null << "17=picocom 4242=ombrel-cli";
    QTest::newRow("none") << ProcessTable{{"4242", Cli, "ombrel-cli\n", {"/dev/zero", "/dev/full"}}}
                          << null << "";
    QTest::newRow("no command line: the short name")
        << ProcessTable{{"12", "", "kworker/0:1\n", {null}}} << null << "12=kworker/0:1";
    QTest::newRow("no name at all") << ProcessTable{{"12", "", "", {null}}} << null << "12=";
    QTest::newRow("unreadable descriptors left out")
        << ProcessTable{{"5", Cli, "ombrel-cli\n", {"loop", "/dev/nonexistent"}},
                        {"6", Picocom, "picocom\n", {"loop", null}}}
        << null << "6=picocom";
    QTest::newRow("folders that are no process")
        << ProcessTable{{"self", Cli, "ombrel-cli\n", {null}},
                        {"acpi", Cli, "ombrel-cli\n", {null}},
                        {"-3", Cli, "ombrel-cli\n", {null}}}
        << null << "";
    QTest::newRow("asked about a file, which is no device")
        << ProcessTable{{"4242", Cli, "ombrel-cli\n", {"file"}}} << "file"
        << "";
}

void TestDeviceHolders::holdersFromTheProcessTable()
{
    QFETCH(ProcessTable, table);
    QFETCH(QString, asked);
    QFETCH(QString, holders);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.filePath(QStringLiteral("proc"));
    const QString regularFile = folder.filePath(QStringLiteral("file"));
    QVERIFY(writeFile(regularFile, "data"));
    QVERIFY(makeTable(root, table, regularFile));
    const QString link = folder.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    const QString device = asked == u"link" ? link : asked == u"file" ? regularFile : asked;

    QCOMPARE(holdersText(deviceHolders(device, root)), holders);
}

void TestDeviceHolders::searchLeavesOutAndCounts_data()
{
    QTest::addColumn<ProcessTable>("table");
    QTest::addColumn<qint64>("leftOut");
    QTest::addColumn<QString>("holders");
    QTest::addColumn<int>("unseen");

    const QString null = QStringLiteral("/dev/null");
    QTest::newRow("the asking process left out")
        << ProcessTable{{"4242", Cli, "ombrel-cli\n", {null}}, {"17", Picocom, "picocom\n", {null}}}
        << qint64(4242) << "17=picocom" << 0;
    QTest::newRow("nothing left out") << ProcessTable{{"4242", Cli, "ombrel-cli\n", {null}}}
                                      << qint64(0) << "4242=ombrel-cli" << 0;
    // A folder without its read bit keeps out every user but root, as another user's process
    // keeps this one out; root sees them all.
    const bool root = geteuid() == 0;
    QTest::newRow("descriptors that may not be read")
        << ProcessTable{{"17", Picocom, "picocom\n", {null}, true},
                        {"18", "sleep\0", "sleep\n", {"/dev/zero"}, true},
                        {"4242", Cli, "ombrel-cli\n", {null}}}
        << qint64(0) << (root ? "17=picocom 4242=ombrel-cli" : "4242=ombrel-cli") << (root ? 0 : 2);
}

// Processes left out or not seen change what is found, not the rest.
void TestDeviceHolders::searchLeavesOutAndCounts()
{
    QFETCH(ProcessTable, table);
    QFETCH(qint64, leftOut);
    QFETCH(QString, holders);
    QFETCH(int, unseen);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.filePath(QStringLiteral("proc"));
    const bool made = makeTable(root, table, QString());
    const HolderSearch found = findDeviceHolders(QStringLiteral("/dev/null"), root, leftOut);
    openTable(root, table);
    QVERIFY(made);
    QCOMPARE(holdersText(found.holders), holders);
    QCOMPARE(found.unseen, unseen);
}

void TestDeviceHolders::noProcessTable()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QCOMPARE(deviceHolders(QStringLiteral("/dev/null"), folder.filePath(QStringLiteral("none"))),
             QList<DeviceHolder>());
    QCOMPARE(deviceHolders(QStringLiteral("/dev/null"), folder.path()), QList<DeviceHolder>());
}

// Each process once, with the name it was started by, whatever it holds.
void TestDeviceHolders::runningProcessesByNumber()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString root = folder.filePath(QStringLiteral("proc"));
    QVERIFY(makeTable(root,
                      {{"4242", Cli, "ombrel-cli\n", {}},
                       {"300", "", "ModemManager\n", {"/dev/null"}},
                       {"self", Cli, "ombrel-cli\n", {}}},
                      QString()));
    QCOMPARE(runningProcesses(root),
             (QList<RunningProcess>{{300, "ModemManager"}, {4242, "ombrel-cli"}}));
}

void TestDeviceHolders::inUseTextNamesEachHolder_data()
{
    QTest::addColumn<QList<DeviceHolder>>("holders");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << QList<DeviceHolder>{} << QString();
    QTest::newRow("one") << QList<DeviceHolder>{{4242, "ombrel-cli"}}
                         << "in use by ombrel-cli (process 4242)";
    QTest::newRow("two") << QList<DeviceHolder>{{17, "picocom"}, {4242, "ombrel-cli"}}
                         << "in use by picocom (process 17) and ombrel-cli (process 4242)";
    QTest::newRow("three, one unnamed")
        << QList<DeviceHolder>{{17, "picocom"}, {18, ""}, {4242, "ombrel"}}
        << "in use by picocom (process 17), a program (process 18) and ombrel (process 4242)";
}

void TestDeviceHolders::inUseTextNamesEachHolder()
{
    QFETCH(QList<DeviceHolder>, holders);
    QFETCH(QString, text);
    QCOMPARE(inUseText(holders), text);
}

// The system's table finds this test holding the slave side, asked by the slave's own name and
// by a link to it, and no one once it is closed.
void TestDeviceHolders::thisProcessHoldingAPseudoTerminal()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("com1"));
    QVERIFY(QFile::link(line.slavePath(), link));
    QCOMPARE(deviceHolders(line.slavePath()), QList<DeviceHolder>());

    const int held = ::open(QFile::encodeName(line.slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(held >= 0);
    const QList<DeviceHolder> expected{
        {QCoreApplication::applicationPid(), QStringLiteral("test_deviceholders")}};
    QCOMPARE(deviceHolders(line.slavePath()), expected);
    QCOMPARE(deviceHolders(link), expected);
    ::close(held);
    QCOMPARE(deviceHolders(link), QList<DeviceHolder>());
}

QTEST_GUILESS_MAIN(TestDeviceHolders)
#include "test_deviceholders.moc"
