// COM1 cannot be opened when the program starts: the device is there but the user may not open
// it or another program holds it, or COM1 names something that is no serial port, or nothing.
// The program says so, stays usable, writes nothing anywhere, and opens the port with the Ports
// window's OK once the unit is reachable, without being restarted.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSerialPort>
#include <QTest>

#include "app/Form1.h"
#include "app/frmSplash.h"
#include "FaultRun.h"
#include "ProcessMemory.h"
#include "serial/Sio.h"
#include "support/ButtonStates.h"
#include "unit/UnitPort.h"
#include "WireBytes.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WireBytes;

namespace {

// What stands behind COM1 when the program starts.
enum class Com1
{
    NoPermission,  // the unit's line, which the program's user may not open
    HeldElsewhere, // the unit's line, already open in another program
    NullDevice,    // /dev/null
    RegularFile,   // an empty file
    Folder,        // a folder
    Nothing,       // no such file: the adapter is not plugged in
};

// The user the program runs as when it must lack the right to open the line. As root, where
// file modes do not stop an open, that is "nobody"; otherwise the test's own user, and the line
// loses every permission bit instead.
struct Outsider
{
    bool asRoot = geteuid() == 0;
    passwd *nobody = getpwnam("nobody");

    bool isValid() const { return !asRoot || nobody; }
    // As root the line is root's own, so 0600 shuts everybody else out.
    bool shutOut(const QString &line) const
    {
        return chmod(qPrintable(line), asRoot ? 0600 : 0000) == 0;
    }
    bool letIn(const QString &line) const
    {
        if (asRoot)
            return chown(qPrintable(line), nobody->pw_uid, nobody->pw_gid) == 0;
        return chmod(qPrintable(line), 0600) == 0;
    }
};

QList<quint8> sentByPc(UnitProcess &unit)
{
    return valuesOf(unit.loggedBytes(), true);
}

// Puts the fault behind COM1; the holder is the other program where one holds the line.
bool putBehindCom1(Com1 com1, FaultRun &run, QSerialPort &holder, const Outsider &outsider)
{
    switch (com1) {
    case Com1::NoPermission:
        if (!outsider.isValid() || !run.startUnit() || !outsider.shutOut(run.unitLine()))
            return false;
        if (outsider.asRoot)
            run.program.runAs(outsider.nobody->pw_uid, outsider.nobody->pw_gid);
        return true;
    case Com1::HeldElsewhere:
        return run.startUnit() && holder.open(QIODevice::ReadWrite);
    case Com1::NullDevice:
        return run.pointCom1At(QStringLiteral("/dev/null"));
    case Com1::RegularFile:
        return QFile(run.com1Path()).open(QIODevice::WriteOnly);
    case Com1::Folder:
        return QDir(run.folder()).mkdir(QStringLiteral("com1"));
    case Com1::Nothing:
        return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Com1)

class TestEndToEndPortFaults : public QObject
{
    Q_OBJECT

private slots:
    void com1CannotBeOpened_data();
    void com1CannotBeOpened();
    void statusToolTipSaysWhy_data();
    void statusToolTipSaysWhy();
};

void TestEndToEndPortFaults::com1CannotBeOpened_data()
{
    QTest::addColumn<Com1>("com1");

    QTest::newRow("no permission") << Com1::NoPermission;
    QTest::newRow("held by another program") << Com1::HeldElsewhere;
    QTest::newRow("/dev/null") << Com1::NullDevice;
    QTest::newRow("regular file") << Com1::RegularFile;
    QTest::newRow("folder") << Com1::Folder;
    QTest::newRow("nothing there") << Com1::Nothing;
}

void TestEndToEndPortFaults::com1CannotBeOpened()
{
    QFETCH(Com1, com1);

    FaultRun run;
    const Outsider outsider;
    QSerialPort holder(run.com1Path());
    QVERIFY(putBehindCom1(com1, run, holder, outsider));
    const bool unitFirst = com1 == Com1::NoPermission || com1 == Com1::HeldElsewhere;

    QVERIFY(run.startProgram());
    QCOMPARE(run.program.text(QStringLiteral("Form1.Status")),
             QStringLiteral("Could not open Port 1"));
    // A port this user may not open is explained once, in a message, as soon as the window
    // shows; the other faults keep to the tooltip.
    if (com1 == Com1::NoPermission) {
        QTRY_VERIFY(!run.program.modalText().isEmpty());
        const QString advice = run.program.modalText();
        QVERIFY2(advice.contains(QStringLiteral("Port 1")), qPrintable(advice));
        QCOMPARE(run.program.ask(QStringLiteral("accept")), QStringLiteral("ok"));
        QTRY_VERIFY(run.program.modalText().isEmpty());
    } else {
        QTest::qWait(100);
        QCOMPARE(run.program.modalText(), QString());
    }

    // The window works on: Set Up Remote says the port is not open and starts nothing, and
    // nothing reaches anything.
    const qint64 memoryBefore = residentKb(run.programId());
    QVERIFY(run.program.click(QStringLiteral("Form1.Command1")));
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"),
                                    QStringLiteral("Port 1 is not open: see Options, Com Ports")));
    QVERIFY2(run.controlsMiss(Buttons::StartUp).isEmpty(), run.controlsMiss(Buttons::StartUp));
    const double cpu = run.cpuSecondsOver(800);
    QVERIFY2(cpu < 0.1, qPrintable(QStringLiteral("%1 s of CPU in 0.8 s").arg(cpu)));
    QVERIFY(run.programRunning());
    const qint64 memoryAfter = residentKb(run.programId());
    qInfo("resident memory %lld KiB before the set-up, %lld KiB after", memoryBefore, memoryAfter);
    QVERIFY(stayedFlat(memoryBefore, memoryAfter, MemoryToleranceKb));
    if (unitFirst)
        QCOMPARE(sentByPc(run.unit()), QList<quint8>());
    if (com1 == Com1::RegularFile)
        QCOMPARE(QFileInfo(run.com1Path()).size(), 0);

    // The unit becomes reachable; OK opens the port and a set-up connects.
    switch (com1) {
    case Com1::NoPermission:
        QVERIFY(outsider.letIn(run.unitLine()));
        break;
    case Com1::HeldElsewhere:
        holder.close();
        break;
    default:
        QVERIFY(run.startUnit());
        break;
    }
    QVERIFY(run.pressPortsOk());
    QVERIFY(run.program.waitForText(QStringLiteral("Form3.Text2"), QStringLiteral("Port Open 1")));
    QVERIFY(run.program.click(QStringLiteral("Form1.Command1")));
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Connected "),
                                    15000));
    const QList<quint8> sent = sentByPc(run.unit());
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent, QList<quint8>(sent.size(), Poll));
    QVERIFY(run.program.quit());
}

void TestEndToEndPortFaults::statusToolTipSaysWhy_data()
{
    QTest::addColumn<Com1>("com1");
    QTest::addColumn<qint32>("failure");
    QTest::addColumn<QString>("why");

    // File modes do not stop root, so "no permission" plays here only for other users.
    if (!Outsider().asRoot)
        QTest::newRow("no permission")
            << Com1::NoPermission << qint32(SioAccessDenied) << QStringLiteral("No access to ");
    QTest::newRow("held by another program")
        << Com1::HeldElsewhere << qint32(SioAccessDenied) << QStringLiteral("No access to ");
    QTest::newRow("/dev/null") << Com1::NullDevice << qint32(SioOpenFailed)
                               << QStringLiteral(" is not a serial port");
    QTest::newRow("regular file") << Com1::RegularFile << qint32(SioOpenFailed)
                                  << QStringLiteral(" is not a serial port");
    QTest::newRow("folder") << Com1::Folder << qint32(SioOpenFailed)
                            << QStringLiteral(" is not a serial port");
    QTest::newRow("nothing there")
        << Com1::Nothing << qint32(SioNoDevice) << QStringLiteral("Nothing at ");
}

// The status line's text is fixed ("Could not open Port 1"); its tooltip names the device and
// the cause. The main window is loaded here in the test's own process, on the same devices.
void TestEndToEndPortFaults::statusToolTipSaysWhy()
{
    QFETCH(Com1, com1);
    QFETCH(qint32, failure);
    QFETCH(QString, why);

    FaultRun run;
    QSerialPort holder(run.com1Path());
    QVERIFY(putBehindCom1(com1, run, holder, Outsider()));
    qputenv("OMBREL_COM1", run.com1Path().toLocal8Bit());
    UnitPort port;
    ConsoleVariables variables;
    Form1 *form = Form1::load({port, variables});
    QCOMPARE(SioOpenFailure(0), failure);
    QCOMPARE(form->Status->text(), QStringLiteral("Could not open Port 1"));
    const QString toolTip = form->Status->toolTip();
    QVERIFY2(toolTip.contains(why) && toolTip.contains(run.com1Path()), qPrintable(toolTip));

    // Nothing stale: a new status drops the reason, and closing the port forgets it.
    form->showStatus(QStringLiteral("Trying to connect"));
    QCOMPARE(form->Status->toolTip(), QString());
    form->close();
    if (frmSplash *splash = frmSplash::instance())
        splash->close();
    QCOMPARE(SioOpenFailure(0), qint32(SioOk));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qunsetenv("OMBREL_COM1");
}

QTEST_MAIN(TestEndToEndPortFaults)
#include "test_e2e_portfaults.moc"
