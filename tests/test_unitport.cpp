// The owner of the unit's port: which port it opens, how, what it reports, and the changes it
// announces, on in-memory lines.

#include <QSignalSpy>
#include <QtTest>

#include "serial/Sio.h"
#include "testing/MemorySerialDevice.h"
#include "unit/UnitPort.h"

using Change = UnitPort::Change;

// Exercises UnitPort against MemoryPorts, whose lines record their settings, open state and number
// of opens. A test declares the memory lines before the port and passes neither to the other, then
// chooses, opens, pulls or reopens and compares the returned Outcome with the state of the line. A
// QSignalSpy on changed() checks what is announced, and also that failures and changes without an
// open port announce nothing.
class UnitPortTest : public QObject
{
    Q_OBJECT

private slots:
    void firstPortOpensAtTheUnitsLineSettings();
    void missingDeviceIsReportedWithItsReason();
    void newNumberClosesThePortAndSaysWhichClosed();
    void numberThatCannotBeAPortOpensNothing_data();
    void numberThatCannotBeAPortOpensNothing();
    void openingDiscardsBytesThatCameBefore();
    void lostPortIsReopenedOnceItIsBack();

private:
    // Keeps the first argument of changed(), the kind of change, in the order the signals came, so
    // one comparison covers kind, order and count.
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
    // Choosing 5 first shows that openFirstPort() goes to port 1 whatever was chosen. With nothing
    // open, choose() adds no signal, so the spy holds Opened alone.
    port.choose(5);
    const UnitPort::Outcome outcome = port.openFirstPort();

    QVERIFY(outcome.opened);
    QCOMPARE(outcome.text, QStringLiteral("Port Open 1"));
    QCOMPARE(outcome.reason, QString());
    QCOMPARE(port.PortIndex(), 0);
    QCOMPARE(port.PortNumber(), 1);
    QVERIFY(port.isOpen());
    const MemoryLine &line = memory.line(0);
    // 9600 baud, no parity (0), one stop bit (0), 8 data bits.
    QCOMPARE((QList<qint32>{line.baud, line.parity, line.stopBits, line.dataBits}),
             (QList<qint32>{9600, 0, 0, 8}));
    QCOMPARE(changes(spy), QList<Change>{Change::Opened});
}

// A failed open is told through the Outcome only: text for the user, a separate reason, and no
// changed() signal.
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
    QVERIFY(spy.isEmpty());
}

void UnitPortTest::newNumberClosesThePortAndSaysWhichClosed()
{
    MemoryPorts memory;
    UnitPort port;
    QVERIFY(port.openFirstPort().opened);
    QSignalSpy spy(&port, &UnitPort::changed);

    port.choose(3);
    QVERIFY(!memory.line(0).open);
    QVERIFY(!port.isOpen());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<Change>(), Change::Closed);
    QCOMPARE(spy.at(0).at(1).value<qint16>(), qint16(1)); // COM1 closed, not COM3

    port.choose(4); // nothing open: nothing to announce
    QCOMPARE(spy.size(), 1);
    // The index counts from zero: port 4 has index 3 and is memory.line(3).
    QCOMPARE(port.PortIndex(), 3);

    const UnitPort::Outcome outcome = port.open();
    QCOMPARE(outcome.text, QStringLiteral("Port Open 4"));
    QVERIFY(memory.line(3).open);
}

// 70000 and 2000000000 do not fit the qint16 that changed() carries, which ends at 32767; -32768
// does fit, yet is no port either.
void UnitPortTest::numberThatCannotBeAPortOpensNothing_data()
{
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
    port.choose(2);
    // This overrides the valid 2 chosen just before: open() must now fail and show the text given
    // here, while PortNumber() still answers 2.
    port.chooseNothing(shown);

    const UnitPort::Outcome outcome = port.open();
    QVERIFY(!outcome.opened);
    QCOMPARE(outcome.text, QStringLiteral("Could not open Port ") + shown);
    QVERIFY(!outcome.reason.isEmpty());
    // The last valid number stays, within its range, and its port stays closed.
    QCOMPARE(port.PortNumber(), 2);
    // Zero opens shows that open() did not fall back to the last valid number.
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
    // These bytes are there before the port opens, while receive() adds k afterwards. Reading k
    // first and then SioNoData shows that none of the older ones survived.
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

    memory.line(0).pull();
    QVERIFY(port.isLost());
    QVERIFY(!port.isOpen());
    QVERIFY(!port.reopenLost()); // still unplugged
    QVERIFY(port.isLost());

    memory.line(0).present = true;
    QVERIFY(port.reopenLost());
    QVERIFY(port.isOpen());
    QVERIFY(!port.isLost());
    // The failed attempt in between announces nothing, and a successful one is told as Reopened,
    // not Opened.
    QCOMPARE(changes(spy), (QList<Change>{Change::Lost, Change::Reopened}));
}

QTEST_GUILESS_MAIN(UnitPortTest)
#include "test_unitport.moc"
