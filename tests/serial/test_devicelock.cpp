// One program per device, on real pseudo-terminals: a port open here keeps every other opener
// out, whatever name it reaches the device by and whoever it runs as (the suite runs as root,
// whom TIOCEXCL does not stop), and the reason names who holds it. Which device a path leads
// to: the same through a link, another for a new pseudo-terminal even with the old one's number.

#include <QtTest>

#include <QTemporaryDir>

#include "serial/DeviceIdentity.h"
#include "serial/OpenFailureText.h"
#include "serial/Sio.h"
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString heldByThisTest()
{
    return QStringLiteral("in use by test_devicelock (process %1)")
        .arg(QCoreApplication::applicationPid());
}

// A descriptor on the device with its own flock, as a serial terminal such as picocom holds it.
class LockHolder
{
public:
    explicit LockHolder(const QString &device)
        : m_descriptor(::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY))
    {
        if (m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }
    ~LockHolder()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    bool isValid() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

bool canLock(const QString &device)
{
    return LockHolder(device).isValid();
}

} // namespace

class TestDeviceLock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void secondOpenerIsRefusedWhateverTheName_data();
    void secondOpenerIsRefusedWhateverTheName();
    void deviceLockedByAnotherProgramIsNotOpened();
    void closingThePortFreesTheDevice();
    void identityOfWhatAPathLeadsTo();
    void newPseudoTerminalWithAnOldNumberIsAnotherDevice();
};

void TestDeviceLock::cleanup()
{
    SioCloseAll();
    qunsetenv("OMBREL_COM1");
    qunsetenv("OMBREL_COM2");
}

void TestDeviceLock::secondOpenerIsRefusedWhateverTheName_data()
{
    QTest::addColumn<QString>("first"); // "link": a link to the line; "line": /dev/pts/N
    QTest::addColumn<QString>("second");
    QTest::newRow("link, then the line") << "link"
                                         << "line";
    QTest::newRow("the line, then a link") << "line"
                                           << "link";
    QTest::newRow("two links") << "link"
                               << "link2";
}

void TestDeviceLock::secondOpenerIsRefusedWhateverTheName()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    PseudoTerminal line;
    QVERIFY(line.isValid());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto pathOf = [&](const QString &name) {
        return name == u"line" ? line.slavePath() : folder.filePath(name);
    };
    QVERIFY(QFile::link(line.slavePath(), pathOf(QStringLiteral("link"))));
    QVERIFY(QFile::link(line.slavePath(), pathOf(QStringLiteral("link2"))));
    qputenv("OMBREL_COM1", pathOf(first).toLocal8Bit());
    qputenv("OMBREL_COM2", pathOf(second).toLocal8Bit());

    QCOMPARE(OpenUnitPort(0), 0);
    QVERIFY(!canLock(line.slavePath()));
    QCOMPARE(OpenUnitPort(1), SioAccessDenied);
    QCOMPARE(SioOpenFailure(1), qint32(SioAccessDenied));
    QCOMPARE(openFailureText(SioOpenFailure(1), pathOf(second)),
             QStringLiteral("No access to %1: %2").arg(pathOf(second), heldByThisTest()));

    // The first keeps the line; once it lets go, the second opens.
    QCOMPARE(SioPutc(0, 'k'), 0);
    QCOMPARE(line.receive(1), QByteArray("k"));
    QCOMPARE(SioDone(0), 0);
    QCOMPARE(OpenUnitPort(1), 0);
    QCOMPARE(SioPutc(1, 'j'), 0);
    QCOMPARE(line.receive(1), QByteArray("j"));
}

// Another program's lock keeps the port shut: its line settings are not touched.
void TestDeviceLock::deviceLockedByAnotherProgramIsNotOpened()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    termios before{};
    QVERIFY(line.attributes(&before));
    cfsetospeed(&before, B19200);
    cfsetispeed(&before, B19200);
    QVERIFY(line.setAttributes(before));
    qputenv("OMBREL_COM1", line.slavePath().toLocal8Bit());
    {
        LockHolder terminal(line.slavePath());
        QVERIFY(terminal.isValid());
        QCOMPARE(OpenUnitPort(0), SioAccessDenied);
        QVERIFY(!SioIsOpen(0));
        QCOMPARE(openFailureText(SioOpenFailure(0), line.slavePath()),
                 QStringLiteral("No access to %1: %2").arg(line.slavePath(), heldByThisTest()));
        termios after{};
        QVERIFY(line.attributes(&after));
        QCOMPARE(cfgetospeed(&after), speed_t(B19200));
    }
    QCOMPARE(OpenUnitPort(0), 0);
}

void TestDeviceLock::closingThePortFreesTheDevice()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    qputenv("OMBREL_COM1", line.slavePath().toLocal8Bit());
    QVERIFY(canLock(line.slavePath()));
    QCOMPARE(OpenUnitPort(0), 0);
    QVERIFY(!canLock(line.slavePath()));
    QCOMPARE(SioDone(0), 0);
    QVERIFY(canLock(line.slavePath()));
}

void TestDeviceLock::identityOfWhatAPathLeadsTo()
{
    PseudoTerminal line;
    PseudoTerminal other;
    QVERIFY(line.isValid() && other.isValid());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("com1"));
    QVERIFY(QFile::link(line.slavePath(), link));
    const QString file = folder.filePath(QStringLiteral("file"));
    QFile regular(file);
    QVERIFY(regular.open(QIODevice::WriteOnly));

    const DeviceIdentity identity = deviceIdentity(line.slavePath());
    QVERIFY(identity.isDevice());
    QVERIFY(identity.madeAtNs != 0);
    QCOMPARE(deviceIdentity(link), identity);
    QVERIFY(!(deviceIdentity(other.slavePath()) == identity));
    QVERIFY(line.send("written")); // a line in use stays the same device
    QVERIFY(line.receive(1, 50).isEmpty());
    QCOMPARE(deviceIdentity(link), identity);

    QVERIFY(deviceIdentity(QStringLiteral("/dev/null")).isDevice());
    QCOMPARE(deviceIdentity(QStringLiteral("/dev/null")).madeAtNs, 0);
    QVERIFY(!deviceIdentity(file).isDevice());
    QVERIFY(!deviceIdentity(folder.path()).isDevice());
    QVERIFY(!deviceIdentity(folder.filePath(QStringLiteral("none"))).isDevice());
}

// The kernel gives a new pseudo-terminal the lowest free number, often that of one just gone.
// The time a node was made is told to the kernel's clock tick (a few milliseconds): a new
// pseudo-terminal made in the same tick as the one gone would pass for it.
void TestDeviceLock::newPseudoTerminalWithAnOldNumberIsAnotherDevice()
{
    DeviceIdentity gone;
    QString number;
    for (int attempt = 0; attempt < 20; ++attempt) {
        {
            PseudoTerminal line;
            QVERIFY(line.isValid());
            number = line.slavePath();
            gone = deviceIdentity(number);
        }
        QTest::qWait(20);
        PseudoTerminal next;
        QVERIFY(next.isValid());
        if (next.slavePath() != number)
            continue; // another program took that number meanwhile
        const DeviceIdentity now = deviceIdentity(next.slavePath());
        QCOMPARE(now.number, gone.number);
        QVERIFY(!(now == gone));
        return;
    }
    QSKIP("the number of a closed pseudo-terminal was never given out again at once");
}

QTEST_GUILESS_MAIN(TestDeviceLock)
#include "test_devicelock.moc"
