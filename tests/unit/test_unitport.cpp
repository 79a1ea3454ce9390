// The owner of the unit's port: which port it opens, how, what it reports, and the changes it
// announces, on in-memory lines.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "serial/Sio.h"
#include "support/PseudoTerminal.h"
#include "testing/MemorySerialDevice.h"
#include "unit/UnitPort.h"

using Change = UnitPort::Change;

namespace {

// Adapters as the system lists them: device path and /dev/serial/by-id name (empty: none).
using Adapters = QList<std::pair<QString, QString>>;

// Replaces the whole listing, so adapters left out count as unplugged. The order matters: COM1
// opens on the first one listed.
void list(MemoryDevices &devices, const Adapters &adapters)
{
    devices.listed.clear();
    for (const auto &[path, byIdName] : adapters)
        devices.plug(path, byIdName);
}

// Usb2 is in no listing at the start of a test; it is the new name an adapter gets when it is
// plugged in again.
const QString Usb0 = QStringLiteral("/dev/ttyUSB0");
const QString Usb1 = QStringLiteral("/dev/ttyUSB1");
const QString Usb2 = QStringLiteral("/dev/ttyUSB2");

} // namespace

// Each test creates its in-memory lines before the UnitPort, which is not handed them: they take
// effect by existing. That order also lets them outlive the port.
class UnitPortTest : public QObject
{
    Q_OBJECT

private slots:
    void firstPortOpensAtTheUnitsLineSettings();
    void missingDeviceIsReportedWithItsReason();
    void newNumberClosesThePortAndSaysWhichClosed();
    void okThatCannotOpenThePortAgainSaysItClosed();
    void numberThatCannotBeAPortOpensNothing_data();
    void numberThatCannotBeAPortOpensNothing();
    void openingDiscardsBytesThatCameBefore();
    void lostPortIsReopenedOnceItIsBack();
    void lostDeviceIsReopenedOnlyOnItself_data();
    void lostDeviceIsReopenedOnlyOnItself();
    void portsOkAcceptsTheDeviceNowBehindTheNumber();
    void namedPathIsReopenedOnlyOnItsDevice_data();
    void namedPathIsReopenedOnlyOnItsDevice();

private:
    // The first argument of the signal is the change; the second, the port's number, is checked
    // separately where it matters.
    static QList<Change> changes(const QSignalSpy &spy)
    {
        QList<Change> seen;
        for (const QList<QVariant> &signal : spy)
            seen << signal.at(0).value<Change>();
        return seen;
    }
};

void UnitPortTest::firstPortOpensAtTheUnitsLineSettings()
{
    MemoryPorts memory;
    UnitPort port;
    QSignalSpy spy(&port, &UnitPort::changed);
    // Another number is chosen first, to show that openFirstPort() goes to COM1 regardless of it.
    port.choose(5);
    const UnitPort::Outcome outcome = port.openFirstPort();

    QVERIFY(outcome.opened);
    QCOMPARE(outcome.text, QStringLiteral("Port Open 1"));
    QCOMPARE(outcome.reason, QString());
    // The index counts from 0 and the number from 1. Had the choice of 5 stayed, they would be 4
    // and 5.
    QCOMPARE(port.PortIndex(), 0);
    QCOMPARE(port.PortNumber(), 1);
    QVERIFY(port.isOpen());
    const MemoryLine &line = memory.line(0);
    // 9600 baud, no parity (0), one stop bit (0), 8 data bits.
    QCOMPARE((QList<qint32>{line.baud, line.parity, line.stopBits, line.dataBits}),
             (QList<qint32>{9600, 0, 0, 8}));
    // Choosing 5 announced nothing, as no port was open then.
    QCOMPARE(changes(spy), QList<Change>{Change::Opened});
}

void UnitPortTest::missingDeviceIsReportedWithItsReason()
{
    MemoryPorts memory;
    memory.line(0).present = false;
    UnitPort port;
    QSignalSpy spy(&port, &UnitPort::changed);
    const UnitPort::Outcome outcome = port.openFirstPort();

    QVERIFY(!outcome.opened);
    QCOMPARE(outcome.text, QStringLiteral("Could not open Port 1"));
    QVERIFY2(outcome.reason.startsWith(QStringLiteral("Nothing at ")), qPrintable(outcome.reason));
    QVERIFY(!port.isOpen());
    // Nothing was open before the attempt, so its failure changes nothing that a listener would
    // need to hear.
    QVERIFY(spy.isEmpty());
}

// OK in the Ports window on the open port opens it afresh; when that fails, the port is closed,
// and what runs on it must hear so.
void UnitPortTest::okThatCannotOpenThePortAgainSaysItClosed()
{
    MemoryPorts memory;
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    // Created after the first opening, so the Opened of that one is not counted.
    QSignalSpy spy(&port, &UnitPort::changed);

    memory.line(0).present = false; // gone, with no hang-up seen yet
    const UnitPort::Outcome outcome = port.open();
    QVERIFY(!outcome.opened);
    QCOMPARE(outcome.text, QStringLiteral("Could not open Port 1"));
    QVERIFY(!port.isOpen());
    // open() gives up the old opening even though the new one fails, hence a Closed and no Opened.
    QCOMPARE(changes(spy), QList<Change>{Change::Closed});
    QCOMPARE(spy.at(0).at(1).value<qint16>(), qint16(1));

    memory.line(0).present = true;
    QVERIFY(port.open().opened);
    // The spy has kept the earlier Closed, so the successful retry adds exactly one Opened.
    QCOMPARE(changes(spy), (QList<Change>{Change::Closed, Change::Opened}));
}

void UnitPortTest::newNumberClosesThePortAndSaysWhichClosed()
{
    MemoryPorts memory;
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    QSignalSpy spy(&port, &UnitPort::changed);

    // Choosing another number closes the open port at once, without waiting for open().
    port.choose(3);
    QVERIFY(!memory.line(0).open);
    QVERIFY(!port.isOpen());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<Change>(), Change::Closed);
    QCOMPARE(spy.at(0).at(1).value<qint16>(), qint16(1)); // COM1 closed, not COM3

    port.choose(4); // nothing open: nothing to announce
    QCOMPARE(spy.size(), 1);
    QCOMPARE(port.PortIndex(), 3);

    // choose() itself opens nothing; it takes open() to do that. Lines count from 0, so COM4 is
    // line(3).
    const UnitPort::Outcome outcome = port.open();
    QCOMPARE(outcome.text, QStringLiteral("Port Open 4"));
    QVERIFY(memory.line(3).open);
}

void UnitPortTest::numberThatCannotBeAPortOpensNothing_data()
{
    // The number is kept as text because it may not fit the type of a port number: 70000 and
    // 2000000000 are beyond 32767, the largest qint16. -32768 does fit, but is negative.
    QTest::addColumn<QString>("shown");
    QTest::newRow("70000") << "70000";
    QTest::newRow("2e9") << "2000000000";
    QTest::newRow("-32768") << "-32768";
}

void UnitPortTest::numberThatCannotBeAPortOpensNothing()
{
    QFETCH(QString, shown);
    MemoryPorts memory;
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    // This closes COM1 and leaves 2 as the last valid number. The refusal that follows must then
    // come from chooseNothing(), since 2 could be opened.
    port.choose(2);
    port.chooseNothing(shown);

    const UnitPort::Outcome outcome = port.open();
    QVERIFY(!outcome.opened);
    QCOMPARE(outcome.text, QStringLiteral("Could not open Port ") + shown);
    QVERIFY(!outcome.reason.isEmpty());
    // The last valid number stays, within its range, and its port stays closed.
    QCOMPARE(port.PortNumber(), 2);
    // Counts openings, so it would also catch a COM2 that was opened and closed again.
    QCOMPARE(memory.line(1).opens, 0);
    QVERIFY(!memory.line(0).open);
    QVERIFY(!port.isOpen());

    port.choose(2); // a valid number again opens as usual
    QVERIFY(port.open().opened);
}

void UnitPortTest::openingDiscardsBytesThatCameBefore()
{
    MemoryPorts memory;
    UnitPort port;
    // Put in before the port opens, while the "k" comes after. Reading "k" first and then nothing
    // shows that the opening dropped the old bytes and kept the new one.
    memory.line(0).incoming = "stale";
    QVERIFY(port.openFirstPort().opened);
    memory.line(0).receive("k");
    QCOMPARE(port.getc(), qint32('k'));
    QCOMPARE(port.getc(), qint32(SioNoData));
}

void UnitPortTest::lostPortIsReopenedOnceItIsBack()
{
    MemoryPorts memory;
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    QSignalSpy spy(&port, &UnitPort::changed);

    // After a pull the port is lost and no longer open. A failed reopenLost() leaves it lost, so
    // it can be tried again.
    memory.line(0).pull();
    QVERIFY(port.isLost());
    QVERIFY(!port.isOpen());
    QVERIFY(!port.reopenLost().opened); // still unplugged
    QVERIFY(port.isLost());

    memory.line(0).present = true;
    QVERIFY(port.reopenLost().opened);
    QVERIFY(port.isOpen());
    QVERIFY(!port.isLost());
    // The failed attempt in between announces nothing. A recovery is Reopened rather than Opened,
    // which lets listeners tell it from a fresh opening.
    QCOMPARE(changes(spy), (QList<Change>{Change::Lost, Change::Reopened}));
}

void UnitPortTest::lostDeviceIsReopenedOnlyOnItself_data()
{
    QTest::addColumn<Adapters>("before");  // listed when COM1 opened, on the first one
    QTest::addColumn<Adapters>("after");   // listed when it is opened again
    QTest::addColumn<QString>("reopened"); // the device opened again; empty: none
    QTest::addColumn<QString>("text");

    const QString lost = QStringLiteral("Port 1 lost, check the cable");
    const QString another =
        QStringLiteral("Port 1 is now another device: choose it in Options, Com Ports");
    // With usb-A gone, usb-B is the first in the list and so what number 1 now means. Opening it
    // would send the unit's commands to a different device.
    QTest::newRow("two adapters, the first unplugged")
        << Adapters{{Usb0, "usb-A"}, {Usb1, "usb-B"}} << Adapters{{Usb1, "usb-B"}} << QString()
        << another;
    // usb-A is found by its by-id name at ttyUSB2, although its path has changed and usb-B is
    // listed ahead of it.
    QTest::newRow("the first back under another name")
        << Adapters{{Usb0, "usb-A"}, {Usb1, "usb-B"}} << Adapters{{Usb1, "usb-B"}, {Usb2, "usb-A"}}
        << Usb2 << QString();
    QTest::newRow("the first back under its own name")
        << Adapters{{Usb0, "usb-A"}, {Usb1, "usb-B"}} << Adapters{{Usb0, "usb-A"}, {Usb1, "usb-B"}}
        << Usb0 << QString();
    // With nothing listed there is no other device to speak of, so the text is about the cable.
    QTest::newRow("one adapter, still unplugged")
        << Adapters{{Usb0, "usb-A"}} << Adapters{} << QString() << lost;
    // The path is the same but the by-id name is not, and the by-id name decides.
    QTest::newRow("another adapter under its name")
        << Adapters{{Usb0, "usb-A"}} << Adapters{{Usb0, "usb-C"}} << QString() << another;
    // Without a by-id name the path is all there is to know the device by: the same path is taken
    // as the same device, and in the next row another path as another device.
    QTest::newRow("no by-id name, back under its name")
        << Adapters{{Usb0, ""}} << Adapters{{Usb0, ""}} << Usb0 << QString();
    QTest::newRow("no by-id name, another in its number")
        << Adapters{{Usb0, ""}} << Adapters{{Usb1, ""}} << QString() << another;
}

void UnitPortTest::lostDeviceIsReopenedOnlyOnItself()
{
    QFETCH(Adapters, before);
    QFETCH(Adapters, after);
    QFETCH(QString, reopened);
    QFETCH(QString, text);

    MemoryDevices devices;
    list(devices, before);
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    // Confirms what the rows rely on, that COM1 opened on the first adapter listed.
    QVERIFY(devices.line(Usb0).open);
    devices.line(Usb0).pull();
    QVERIFY(port.isLost());
    list(devices, after);
    // Counted after the new listing and just before the reopen, so the differences below come from
    // reopenLost() alone.
    QMap<QString, int> opensBefore;
    for (const QString &path : {Usb0, Usb1, Usb2})
        opensBefore[path] = devices.line(path).opens;

    const UnitPort::Outcome outcome = port.reopenLost();

    QCOMPARE(outcome.opened, !reopened.isEmpty());
    QCOMPARE(outcome.text, reopened.isEmpty() ? text : QStringLiteral("Port Open 1"));
    QCOMPARE(outcome.advice, QString());
    // Exactly one opening on the expected device and none on the others. With usb-A back at
    // ttyUSB2, that is one more for Usb2 and no change for Usb0 and Usb1, so no wrong device was
    // opened even briefly.
    for (const QString &path : {Usb0, Usb1, Usb2})
        QCOMPARE(devices.line(path).opens, opensBefore[path] + (path == reopened ? 1 : 0));
    QCOMPARE(port.isOpen(), !reopened.isEmpty());
    QCOMPARE(port.isLost(), reopened.isEmpty()); // asked again at the next command
}

void UnitPortTest::portsOkAcceptsTheDeviceNowBehindTheNumber()
{
    MemoryDevices devices;
    list(devices, {{Usb0, "usb-A"}, {Usb1, "usb-B"}});
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    devices.unplug(Usb0);
    // Number 1 now leads to usb-B, which a reopen must not take by itself. An explicit open() may,
    // because there the user has chosen the port.
    QVERIFY(!port.reopenLost().opened);

    const UnitPort::Outcome outcome = port.open(); // the Ports window's OK
    QVERIFY(outcome.opened);
    QVERIFY(devices.line(Usb1).open);
    QCOMPARE(port.openedDevice().stableName, QStringLiteral("/dev/serial/by-id/usb-B"));
    // A byte sent on the port has to arrive at the second adapter, so the port does not just
    // report the new device but uses it.
    QVERIFY(port.putc('1') >= 0);
    QCOMPARE(devices.line(Usb1).sent, QByteArray("1"));

    // From now on it is that device that a reopen looks for.
    devices.unplug(Usb1);
    // The roles are now reversed: usb-A, the device COM1 first opened on, is the foreign one and
    // is refused.
    list(devices, {{Usb0, "usb-A"}});
    QCOMPARE(port.reopenLost().text,
             QStringLiteral("Port 1 is now another device: choose it in Options, Com Ports"));
    list(devices, {{Usb2, "usb-B"}}); // A unplugged again, B back under another name
    QVERIFY(port.reopenLost().opened);
    QVERIFY(devices.line(Usb2).open);
}

void UnitPortTest::namedPathIsReopenedOnlyOnItsDevice_data()
{
    // What COM1's path, named by OMBREL_COM1 (as --device names it for ombrel-cli), leads to
    // when the port is opened again: it was a link to a pseudo-terminal when it opened.
    QTest::addColumn<QString>("after"); // "same", "new pty", "file" or "removed"
    QTest::addColumn<bool>("reopened");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason"); // contained in the outcome's reason

    const QString another =
        QStringLiteral("Port 1 is now another device: choose it in Options, Com Ports");
    const QString leadsElsewhere = QStringLiteral(" now leads to another device than the one");
    QTest::newRow("the same pseudo-terminal") << "same" << true << "Port Open 1" << QString();
    // The link has the same name but leads to the second pseudo-terminal, so comparing the path
    // alone would not notice the change.
    QTest::newRow("a new pseudo-terminal") << "new pty" << false << another << leadsElsewhere;
    QTest::newRow("a file in its place") << "file" << false << another << leadsElsewhere;
    // A missing path counts as a lost port, not as another device, so the text differs from that
    // of the two rows before.
    QTest::newRow("nothing there") << "removed" << false << "Port 1 lost, check the cable"
                                   << "Nothing at ";
}

void UnitPortTest::namedPathIsReopenedOnlyOnItsDevice()
{
    QFETCH(QString, after);
    QFETCH(bool, reopened);
    QFETCH(QString, text);
    QFETCH(QString, reason);

    // Both are open at the same time, so their slave paths are sure to differ.
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString com1 = folder.filePath(QStringLiteral("com1"));
    QVERIFY(QFile::link(first.slavePath(), com1));
    // Has to be set before the port opens, as the opening is what the later reopen is compared
    // with.
    qputenv("OMBREL_COM1", com1.toLocal8Bit());
    MemoryPorts memory; // the line's bytes; what the path leads to is the pseudo-terminals'
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    memory.line(0).pull();
    QVERIFY(port.isLost());
    // The line itself could be opened again, so a refusal can come only from what the path leads
    // to.
    memory.line(0).present = true;

    // The old link has to go first, because QFile::link() does not replace an existing file.
    if (after != u"same")
        QVERIFY(QFile::remove(com1));
    if (after == u"new pty")
        QVERIFY(QFile::link(second.slavePath(), com1));
    // Opening for writing creates an empty ordinary file under the link's name; it is closed at
    // the end of this block.
    if (after == u"file") {
        QFile file(com1);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const UnitPort::Outcome outcome = port.reopenLost();
    // Unset ahead of the checks below: a failed one returns from the function at once, and the
    // next row would still see the variable.
    qunsetenv("OMBREL_COM1");

    QCOMPARE(outcome.opened, reopened);
    QCOMPARE(outcome.text, text);
    QVERIFY2(outcome.reason.contains(reason), qPrintable(outcome.reason));
    // The first opening counts as one, so 2 means it was opened again, and 1 that the refusal came
    // before any attempt on the line.
    QCOMPARE(memory.line(0).opens, reopened ? 2 : 1);
    QCOMPARE(port.isLost(), !reopened);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(UnitPortTest)
#include "test_unitport.moc"
