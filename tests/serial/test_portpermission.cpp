// A port whose device this user may not open: the group that may, the command that adds the
// user to it, and that the message about it comes once in a run. As root, where file modes stop
// nothing, the opens are tried as "nobody"; otherwise the test's own user loses the rights.

#include <QtTest>

#include <QSerialPort>
#include <QTemporaryDir>

#include "serial/OpenFailureText.h"
#include "serial/PortNames.h"
#include "serial/PortPermission.h"
#include "serial/Sio.h"
#include "support/PseudoTerminal.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the group's name, or its number as text when the group database has no entry for it, and
// an empty string when the path can't be examined.
QString groupOf(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    const struct group *entry = getgrgid(status.st_gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(status.st_gid);
}

// The user the opens are tried as: "nobody" while the test runs as root, else the test's user.
class Outsider
{
public:
    // The group changes before the user, because a process that is no longer root in effect may
    // not take on a foreign group. Only the effective ids change, so the way back to root stays
    // open for the destructor.
    Outsider()
    {
        if (geteuid() != 0)
            return;
        const passwd *nobody = getpwnam("nobody");
        m_switched = nobody && setegid(nobody->pw_gid) == 0 && seteuid(nobody->pw_uid) == 0;
    }
    // Goes back in the opposite order: the user first, since regaining user 0 brings the right to
    // set the group. A failure ends the whole run, as later tests would otherwise go on under the
    // wrong user.
    ~Outsider()
    {
        if (m_switched && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("could not become root again");
    }
    Outsider(const Outsider &) = delete;
    Outsider &operator=(const Outsider &) = delete;

    // False only if the process is still root, which means that "nobody" is unknown or the switch
    // was refused. A test must check this before it relies on a refused open, because root is let
    // in whatever the mode says.
    bool isValid() const { return m_switched || geteuid() != 0; }

private:
    bool m_switched = false;
};

} // namespace

class TestPortPermission : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, also after a failed one, so
    // that no open port or variable reaches the next. The locals of the test are gone by then, and
    // with them an Outsider's borrowed identity.
    void cleanup();
    void commandAddsTheUserToTheGroup();
    void permissionOfAFile();
    void adviceTexts();
    // QtTest runs the function with the _data suffix first, then the test itself once for each
    // row.
    void messageComesOnceInARun_data();
    void messageComesOnceInARun();
    void otherFailuresBringNoMessage_data();
    void otherFailuresBringNoMessage();
    void portHeldElsewhereIsNoPermissionProblem();

private:
    // Makes the line one that only its group (groupMayOpen) or only its owner may open, with the
    // outsider in neither.
    static bool shutOut(const QString &line, bool groupMayOpen);
};

void TestPortPermission::cleanup()
{
    SioCloseAll();
    qunsetenv("OMBREL_COM1");
}

// Linux checks just one set of mode bits: the owner's for the owner, else the group's for a
// member, else the others'. Both branches rest on this, and both leave the others' bits at zero.
bool TestPortPermission::shutOut(const QString &line, bool groupMayOpen)
{
    const QByteArray path = QFile::encodeName(line);
    if (geteuid() == 0) {
        // Root's line, given to the group that owns serial devices; nobody is in neither.
        const struct group *dialout = getgrnam("dialout");
        // On a system without a dialout group the line keeps the group it has, which is why the
        // test asks groupOf() for the name instead of assuming one.
        if (dialout && chown(path.constData(), 0, dialout->gr_gid) != 0)
            return false;
        return chmod(path.constData(), groupMayOpen ? 0660 : 0600) == 0;
    }
    // The test's own line: as its owner the test gets the owner's bits, which are none.
    return chmod(path.constData(), groupMayOpen ? 0060 : 0000) == 0;
}

void TestPortPermission::commandAddsTheUserToTheGroup()
{
    QCOMPARE(addToGroupCommand(QStringLiteral("dialout")),
             QStringLiteral("sudo usermod -aG dialout \"$USER\""));
}

// A regular file will do in place of a device here, because only its owner, group and mode bits
// are looked at.
void TestPortPermission::permissionOfAFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString device = folder.filePath(QStringLiteral("ttyUSB0"));
    QFile file(device);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray path = QFile::encodeName(device);
    QString owner = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    QString group = QString::fromLocal8Bit(getgrgid(getegid())->gr_name);
    // As root the file gets a group whose name differs from its owner's, so that mixing up the two
    // fields would show.
    if (geteuid() == 0 && getgrnam("dialout")) {
        QCOMPARE(chown(path.constData(), 0, getgrnam("dialout")->gr_gid), 0);
        group = QStringLiteral("dialout");
    }

    QCOMPARE(chmod(path.constData(), 0660), 0);
    std::optional<DevicePermission> permission = devicePermission(device);
    // The optional has to be checked before it is dereferenced; QVERIFY leaves the test function
    // if it is empty.
    QVERIFY(permission);
    QCOMPARE(permission->device, device);
    QCOMPARE(permission->owner, owner);
    QCOMPARE(permission->group, group);
    QVERIFY(permission->groupMayOpen);

    // With 0640 the group may read but not write. That must not count as being able to open a
    // port, which is used in both directions.
    QCOMPARE(chmod(path.constData(), 0640), 0);
    permission = devicePermission(device);
    QVERIFY(permission);
    QVERIFY(!permission->groupMayOpen);

    // Through a link, as an adapter's by-id name or a variable may lead to it.
    const QString link = folder.filePath(QStringLiteral("adapter"));
    QVERIFY(QFile::link(device, link));
    QCOMPARE(devicePermission(link)->group, group);

    // A path that leads nowhere yields an empty optional, and a missing device is not reported as
    // lacking permission.
    QVERIFY(!devicePermission(folder.filePath(QStringLiteral("missing"))));
    QVERIFY(!devicePermission(QString()));
    QVERIFY(!lacksPermission(folder.filePath(QStringLiteral("missing"))));
}

// The texts are made from a hand-filled record, so no device, group or login on the machine plays
// a part. One record is changed step by step through the three cases.
void TestPortPermission::adviceTexts()
{
    DevicePermission permission{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("root"),
                                QStringLiteral("dialout"), true, false};
    const QString join = permissionAdvice(1, permission);
    QCOMPARE(join, QStringLiteral("Port 1 is /dev/ttyUSB0, which you may not use.\n\n"
                                  "Only members of the group dialout may use it. To add yourself "
                                  "to that group, type this command in a terminal (it needs "
                                  "administrator rights and asks for your password):\n\n"
                                  "sudo usermod -aG dialout \"$USER\"\n\n"
                                  "Then log out and log in again: the new group counts from your "
                                  "next login."));

    // The user is listed in the group but the running session doesn't have it yet. The command
    // would achieve nothing here, so only the new login may be advised.
    permission.userListedInGroup = true;
    const QString relogin = permissionAdvice(2, permission);
    QVERIFY2(relogin.startsWith(QStringLiteral("Port 2 is /dev/ttyUSB0, which you may not use.")),
             qPrintable(relogin));
    QVERIFY2(relogin.contains(QStringLiteral("You are in that group")), qPrintable(relogin));
    QVERIFY2(relogin.contains(QStringLiteral("log out and log in again")), qPrintable(relogin));
    QVERIFY2(!relogin.contains(QStringLiteral("usermod")), qPrintable(relogin));

    // userListedInGroup is still true at this point: membership is of no use when the group itself
    // may not open the device, so the owner-only text has to win.
    permission.groupMayOpen = false;
    permission.group = QStringLiteral("tty");
    const QString ownerOnly = permissionAdvice(1, permission);
    QVERIFY2(ownerOnly.contains(QStringLiteral("Only its owner, root, may use it: its group, tty, "
                                               "may not")),
             qPrintable(ownerOnly));
    QVERIFY2(!ownerOnly.contains(QStringLiteral("usermod")), qPrintable(ownerOnly));
}

void TestPortPermission::messageComesOnceInARun_data()
{
    QTest::addColumn<bool>("groupMayOpen");

    QTest::newRow("the group may open it") << true;
    QTest::newRow("only its owner may open it") << false;
}

// The line is prepared and its group read while the test still has its full rights; only then does
// the Outsider take them away. As "nobody" the test could no longer change the owner or mode of
// root's line.
void TestPortPermission::messageComesOnceInARun()
{
    QFETCH(bool, groupMayOpen);

    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    QVERIFY(shutOut(unit.slavePath(), groupMayOpen));
    const QString group = groupOf(unit.slavePath());
    qputenv("OMBREL_COM1", unit.slavePath().toLocal8Bit());

    // Declared after the terminal and therefore destroyed before it, so the terminal is closed
    // under the original user again.
    Outsider outsider;
    QVERIFY2(outsider.isValid(), "cannot run as nobody");
    PermissionNotice notice;

    // The open reports failure by a negative result, and SioOpenFailure() keeps the reason for the
    // port afterwards.
    QVERIFY(OpenUnitPort(0) < 0);
    QCOMPARE(SioOpenFailure(0), qint32(SioAccessDenied));
    const QString device = unitPortName(0);
    QCOMPARE(device, unit.slavePath());
    // Access denied alone doesn't prove missing rights, since a port held by another program gives
    // the same code. This check tells the two apart.
    QVERIFY(lacksPermission(device));
    // Ports are counted from 0 in the serial calls but from 1 in the messages, hence port 0 here
    // and "Port 1" in the text.
    const QString message = notice.take(SioOpenFailure(0), 1, device);
    QVERIFY(notice.given());
    QVERIFY2(message.startsWith(QStringLiteral("Port 1 is %1, which you may not use.").arg(device)),
             qPrintable(message));
    const QString reason = openFailureText(SioOpenFailure(0), device);
    if (groupMayOpen) {
        QVERIFY2(
            message.contains(QStringLiteral("Only members of the group %1 may use it.").arg(group)),
            qPrintable(message));
        // The command must stand in a paragraph of its own, so that it can be copied whole.
        QVERIFY2(message.contains(QStringLiteral("\n\n%1\n\n").arg(addToGroupCommand(group))),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("log out and log in again")), qPrintable(message));
        QCOMPARE(reason, QStringLiteral("No access to %1: only members of the group %2 may open it")
                             .arg(device, group));
    } else {
        QVERIFY2(message.contains(QStringLiteral("its group, %1, may not").arg(group)),
                 qPrintable(message));
        QVERIFY2(reason.startsWith(QStringLiteral("No access to %1: only its owner").arg(device)),
                 qPrintable(reason));
    }

    // Every later failure in the run, for this port or another, goes without the message.
    QVERIFY(OpenUnitPort(0) < 0);
    QCOMPARE(notice.take(SioOpenFailure(0), 1, device), QString());
    // Port 2 is never opened; its failure code is passed in directly, which is enough to show that
    // the limit holds across ports.
    QCOMPARE(notice.take(SioAccessDenied, 2, device), QString());
    QVERIFY(notice.given());
}

// The value also serves as the file name in the temporary folder. "missing" is never created, and
// "null" is replaced by the real device path.
void TestPortPermission::otherFailuresBringNoMessage_data()
{
    QTest::addColumn<QString>("what");

    QTest::newRow("no such path") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a regular file") << "file";
    QTest::newRow("/dev/null") << "null";
}

// A variable that names something other than a serial port: the port does not open, and no
// message about permission comes, nor is the one message of the run used up.
void TestPortPermission::otherFailuresBringNoMessage()
{
    QFETCH(QString, what);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString device = folder.filePath(what);
    if (what == QStringLiteral("folder")) {
        QVERIFY(QDir(folder.path()).mkdir(what));
    } else if (what == QStringLiteral("file")) {
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (what == QStringLiteral("null")) {
        device = QStringLiteral("/dev/null");
    }
    qputenv("OMBREL_COM1", device.toLocal8Bit());

    PermissionNotice notice;
    QVERIFY(OpenUnitPort(0) < 0);
    // The user has the rights in each of these cases, so the failure must carry some other code
    // than access denied.
    QVERIFY(SioOpenFailure(0) != SioAccessDenied);
    QCOMPARE(notice.take(SioOpenFailure(0), 1, unitPortName(0)), QString());
    QVERIFY(!notice.given());
}

void TestPortPermission::portHeldElsewhereIsNoPermissionProblem()
{
    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    QSerialPort holder(unit.slavePath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    qputenv("OMBREL_COM1", unit.slavePath().toLocal8Bit());

    PermissionNotice notice;
    QVERIFY(OpenUnitPort(0) < 0);
    QCOMPARE(SioOpenFailure(0), qint32(SioAccessDenied));
    QVERIFY(!lacksPermission(unit.slavePath()));
    QCOMPARE(notice.take(SioOpenFailure(0), 1, unitPortName(0)), QString());
    QVERIFY(!notice.given());
    // The holder, a port of this process here, is named.
    QCOMPARE(openFailureText(SioOpenFailure(0), unit.slavePath()),
             QStringLiteral("No access to %1: in use by test_portpermission (process %2)")
                 .arg(unit.slavePath())
                 .arg(QCoreApplication::applicationPid()));
}

QTEST_GUILESS_MAIN(TestPortPermission)
#include "test_portpermission.moc"
