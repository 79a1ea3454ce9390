// Which device a COM number means: the variable OMBREL_COMn, else the n-th port the system
// lists (on-board first, adapters in a stable order), else /dev/ttyS(n-1). The system's list is
// injected; the last tests go through the serial layer with pseudo-terminals as adapters.

#include <QtTest>

#include <QTemporaryDir>

#include "serial/PortListing.h"
#include "serial/PortNames.h"
#include "serial/Sio.h"
#include "serial/SystemPorts.h"
#include "support/NextByte.h"
#include "support/PseudoTerminal.h"

using PortList = QList<SerialPortEntry>;
using Variables = QMap<QString, QString>;
// Test data columns need types known to Qt's meta-type system. The aliases also keep the comma of
// QMap<QString, QString> out of the macro, which would read it as two arguments.
Q_DECLARE_METATYPE(PortList)
Q_DECLARE_METATYPE(Variables)

namespace {

SerialPortEntry onBoard(const QString &path)
{
    return {path, QString(), false, QString()};
}

// Without a second argument the adapter has no by-id name, which changes its place in the
// numbering.
SerialPortEntry adapter(const QString &path, const QString &byId = QString(),
                        const QString &description = QString())
{
    return {path, description, true, byId};
}

// The lookup holds its own copy of the map, so it stays valid after the caller's map is gone. A
// missing name gives an empty string, which counts as not set.
EnvironmentLookup lookupIn(const Variables &variables)
{
    return [variables](const QString &name) { return variables.value(name); };
}

// The numbering tests rely on this name sorting before Prolific, so the Ftdi adapter gets the
// lower COM number whatever its device path.
const QString Ftdi = QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const QString Prolific =
    QStringLiteral("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");

} // namespace

class TestPortNames : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void comDeviceTable_data();
    void comDeviceTable();
    void adapterNames_data();
    void adapterNames();
    void byIdNameLeadsToTheDevice();
    void listingLines_data();
    void listingLines();
    void unitPortNameAsksTheSystemAtEveryCall();
    void variableDecidesWithoutTheList();
    void reopenAfterLostPortFindsTheAdapterUnderItsNewName();
};

void TestPortNames::cleanup()
{
    // The sources installed by the tests refer to local variables of those tests, so the default
    // has to be back before anything asks for the list again. Ports and variables are cleared here
    // too, since a failed check skips the rest of its test.
    SioCloseAll();
    resetSystemSerialPortsSource();
    qunsetenv("OMBREL_COM1");
    qunsetenv("OMBREL_COM2");
}

void TestPortNames::comDeviceTable_data()
{
    QTest::addColumn<PortList>("ports");
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<QStringList>("expected"); // COM1, COM2, ... in order

    const QString usb0 = QStringLiteral("/dev/ttyUSB0");
    const QString usb1 = QStringLiteral("/dev/ttyUSB1");
    const QString usb2 = QStringLiteral("/dev/ttyUSB2");
    const QString acm0 = QStringLiteral("/dev/ttyACM0");
    const QString s0 = QStringLiteral("/dev/ttyS0");

    QTest::newRow("no devices") << PortList{} << Variables{}
                                << QStringList{s0, "/dev/ttyS1", "/dev/ttyS2"};
    // A short list is continued by the fallback: COM2 has no entry and becomes /dev/ttyS(2-1).
    QTest::newRow("only ttyS0 with hardware")
        << PortList{onBoard(s0)} << Variables{} << QStringList{s0, "/dev/ttyS1"};
    QTest::newRow("one USB adapter")
        << PortList{adapter(usb0, Ftdi)} << Variables{} << QStringList{usb0, "/dev/ttyS1"};
    QTest::newRow("one ACM adapter without a by-id name")
        << PortList{adapter(acm0)} << Variables{} << QStringList{acm0, "/dev/ttyS1"};
    // The on-board port takes COM1. The adapters follow by by-id name, so ttyUSB1 with the Ftdi
    // name becomes COM2 and ttyUSB0 becomes COM3, against their path order; COM4 falls back on
    // /dev/ttyS3.
    QTest::newRow("ttyS0 plus two adapters, listed in any order")
        << PortList{adapter(usb0, Prolific), onBoard(s0), adapter(usb1, Ftdi)} << Variables{}
        << QStringList{s0, usb1, usb0, "/dev/ttyS3"};
    QTest::newRow("the adapter came back as ttyUSB1")
        << PortList{adapter(usb1, Ftdi)} << Variables{} << QStringList{usb1, "/dev/ttyS1"};
    // Order by path would put ttyUSB1 first. The by-id names keep Ftdi at COM1, now as ttyUSB2,
    // and Prolific at COM2.
    QTest::newRow("of two adapters one came back under a new name: both keep their numbers")
        << PortList{adapter(usb1, Prolific), adapter(usb2, Ftdi)} << Variables{}
        << QStringList{usb2, usb1, "/dev/ttyS2"};
    QTest::newRow("adapters with a by-id name before those without")
        << PortList{adapter(acm0), adapter(usb1, Ftdi)} << Variables{} << QStringList{usb1, acm0};
    // The numbers in the paths are compared as numbers: 2 comes before 10, though as text
    // "ttyUSB10" would sort first.
    QTest::newRow("adapters without by-id names in number order")
        << PortList{adapter("/dev/ttyUSB10"), adapter(usb2)} << Variables{}
        << QStringList{usb2, "/dev/ttyUSB10"};
    // COM2 is /dev/ttyS2 here, not /dev/ttyS1: a listed port takes the next free place, and the
    // fallback rule applies only past the end of the list, as for COM4.
    QTest::newRow("on-board ports in their number order")
        << PortList{onBoard("/dev/ttyS10"), onBoard("/dev/ttyS2"), onBoard(s0)} << Variables{}
        << QStringList{s0, "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyS3"};
    // The variable replaces the adapter at COM1 without pushing it on to COM2, which still falls
    // back on /dev/ttyS1.
    QTest::newRow("a variable overriding an adapter")
        << PortList{adapter(usb0, Ftdi)} << Variables{{"OMBREL_COM1", "/dev/pts/7"}}
        << QStringList{"/dev/pts/7", "/dev/ttyS1"};
    QTest::newRow("a variable for a later number leaves the list alone")
        << PortList{adapter(usb0, Ftdi)} << Variables{{"OMBREL_COM3", "/dev/pts/7"}}
        << QStringList{usb0, "/dev/ttyS1", "/dev/pts/7", "/dev/ttyS3"};
    QTest::newRow("an empty variable counts as not set")
        << PortList{adapter(usb0, Ftdi)} << Variables{{"OMBREL_COM1", ""}} << QStringList{usb0};
    // The entry without a path uses up no number, so the real adapter is COM1.
    QTest::newRow("entries without a path are no ports")
        << PortList{adapter(QString()), adapter(usb0)} << Variables{}
        << QStringList{usb0, "/dev/ttyS1"};
}

void TestPortNames::comDeviceTable()
{
    QFETCH(PortList, ports);
    QFETCH(Variables, variables);
    QFETCH(QStringList, expected);

    QStringList devices;
    for (qint32 number = 1; number <= expected.size(); ++number)
        devices << comDevice(number, ports, lookupIn(variables));
    QCOMPARE(devices, expected);

    // Beyond the list, and no port at all below 1.
    QCOMPARE(comDevice(256, ports, lookupIn(variables)), QStringLiteral("/dev/ttyS255"));
    // An empty string is the answer for a number that can never be a port, so there is no fallback
    // below 1.
    QCOMPARE(comDevice(0, ports, lookupIn(variables)), QString());
    QCOMPARE(comDevice(-1, ports, lookupIn(variables)), QString());
}

void TestPortNames::adapterNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isAdapter");

    QTest::newRow("ttyUSB0") << "/dev/ttyUSB0" << true;
    QTest::newRow("ttyACM3") << "/dev/ttyACM3" << true;
    QTest::newRow("rfcomm0") << "/dev/rfcomm0" << true;
    QTest::newRow("ttyS0") << "/dev/ttyS0" << false;
    // Differs from ttyACM by only two letters but counts as on-board, so a test for "ttyA" alone
    // would not do.
    QTest::newRow("ttyAMA0") << "/dev/ttyAMA0" << false;
    QTest::newRow("ttymxc1") << "/dev/ttymxc1" << false;
}

void TestPortNames::adapterNames()
{
    QFETCH(QString, path);
    QFETCH(bool, isAdapter);
    QCOMPARE(isAdapterDeviceName(path), isAdapter);
}

void TestPortNames::byIdNameLeadsToTheDevice()
{
    // Pseudo-terminals supply device paths that exist, and a temporary folder stands in for the
    // system's by-id folder, so no adapter is needed.
    PseudoTerminal first;
    PseudoTerminal second;
    QVERIFY(first.isValid() && second.isValid());
    QTemporaryDir byId;
    QVERIFY(byId.isValid());
    QVERIFY(QFile::link(second.slavePath(), byId.filePath(Prolific)));
    // Relative, as udev makes them ("../../ttyUSB0"); and a link to a link counts too.
    QVERIFY(
        QFile::link(QDir(byId.path()).relativeFilePath(first.slavePath()), byId.filePath(Ftdi)));
    // Two names now lead to the first terminal. The lookup below must give the Ftdi one, which
    // sorts before this name.
    QVERIFY(QFile::link(byId.filePath(Ftdi), byId.filePath("zz-another-name")));
    // Checks the set-up itself: a relative link that pointed elsewhere would make the lookups
    // below fail for the wrong reason.
    QVERIFY(QFileInfo(byId.filePath(Ftdi)).symLinkTarget() == first.slavePath());

    QCOMPARE(serialByIdName(first.slavePath(), byId.path()), Ftdi);
    QCOMPARE(serialByIdName(second.slavePath(), byId.path()), Prolific);
    // A device without a link, a path that does not exist and a missing folder all give an empty
    // name instead of an error.
    QCOMPARE(serialByIdName(QStringLiteral("/dev/null"), byId.path()), QString());
    QCOMPARE(serialByIdName(QStringLiteral("/nonexistent/ttyUSB0"), byId.path()), QString());
    QCOMPARE(serialByIdName(first.slavePath(), byId.filePath("no-such-folder")), QString());
}

void TestPortNames::listingLines_data()
{
    QTest::addColumn<PortList>("ports");
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing")
        << PortList{} << Variables{}
        << QStringList{"No serial port: the system lists none and no OMBREL_COMn variable is "
                       "set. COM n stands for /dev/ttyS(n-1)."};
    QTest::newRow("one adapter") << PortList{adapter("/dev/ttyUSB0", Ftdi, "FT232R USB UART")}
                                 << Variables{}
                                 << QStringList{"COM1  /dev/ttyUSB0  FT232R USB UART  (adapter)"};
    // COM4 to COM6 are left out, because only listed ports and set variables get a line. The
    // adapter with a by-id name precedes the one without, so ttyACM0 is COM3.
    QTest::newRow("on-board port, two adapters and a variable beyond them")
        << PortList{adapter("/dev/ttyUSB0", Prolific, "USB-Serial Controller"),
                    onBoard("/dev/ttyS0"), adapter("/dev/ttyACM0")}
        << Variables{{"OMBREL_COM7", "/dev/pts/3"}}
        << QStringList{"COM1  /dev/ttyS0  (on-board)",
                       "COM2  /dev/ttyUSB0  USB-Serial Controller  (adapter)",
                       "COM3  /dev/ttyACM0  (adapter)", "COM7  /dev/pts/3  (set by OMBREL_COM7)"};
    QTest::newRow("a variable in place of an adapter")
        << PortList{adapter("/dev/ttyUSB0", Ftdi, "FT232R USB UART")}
        << Variables{{"OMBREL_COM1", "/dev/pts/4"}}
        << QStringList{"COM1  /dev/pts/4  (set by OMBREL_COM1, in place of /dev/ttyUSB0)"};
    // The variable names the device already listed at COM1, so the "in place of" part of the
    // previous row drops out.
    QTest::newRow("a variable naming the listed port")
        << PortList{adapter("/dev/ttyUSB0")} << Variables{{"OMBREL_COM1", "/dev/ttyUSB0"}}
        << QStringList{"COM1  /dev/ttyUSB0  (set by OMBREL_COM1)"};
    // Both limits are included: 1 and 256 are listed, while the variables for 0 and 257 are
    // ignored.
    QTest::newRow("variables at both ends; none beyond COM256")
        << PortList{}
        << Variables{{"OMBREL_COM256", "/dev/pts/9"},
                     {"OMBREL_COM257", "/dev/x"},
                     {"OMBREL_COM1", "/dev/pts/8"},
                     {"OMBREL_COM0", "/dev/y"}}
        << QStringList{"COM1  /dev/pts/8  (set by OMBREL_COM1)",
                       "COM256  /dev/pts/9  (set by OMBREL_COM256)"};
}

void TestPortNames::listingLines()
{
    QFETCH(PortList, ports);
    QFETCH(Variables, variables);
    QFETCH(QStringList, expected);
    QCOMPARE(portListLines(ports, lookupIn(variables)), expected);
}

void TestPortNames::unitPortNameAsksTheSystemAtEveryCall()
{
    PortList listed{adapter("/dev/ttyUSB0", Ftdi)};
    int asked = 0;
    // Refers to the local list, so assigning to it later acts as a change in what the system
    // reports.
    setSystemSerialPortsSource([&] {
        ++asked;
        return listed;
    });
    // unitPortName counts from 0, so 0 stands for COM1 and 1 for COM2.
    QCOMPARE(unitPortName(0), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(unitPortName(1), QStringLiteral("/dev/ttyS1"));
    listed = {adapter("/dev/ttyUSB1", Ftdi)};
    QCOMPARE(unitPortName(0), QStringLiteral("/dev/ttyUSB1"));
    // Three calls, three questions: a remembered list would miss that the adapter moved to
    // ttyUSB1.
    QCOMPARE(asked, 3);
    QCOMPARE(portListLines(), QStringList{"COM1  /dev/ttyUSB1  (adapter)"});
}

void TestPortNames::variableDecidesWithoutTheList()
{
    int asked = 0;
    setSystemSerialPortsSource([&] {
        ++asked;
        return PortList{adapter("/dev/ttyUSB0")};
    });
    qputenv("OMBREL_COM1", "/dev/pts/5");
    QCOMPARE(unitPortName(0), QStringLiteral("/dev/pts/5"));
    QCOMPARE(unitPortName(-1), QString());
    // Neither call needed the list: COM1 is settled by its variable, and index -1 stands for COM0,
    // which is no port. COM2 below has no variable, so the count then rises to 1.
    QCOMPARE(asked, 0);
    QCOMPARE(unitPortName(1), QStringLiteral("/dev/ttyS1"));
    QCOMPARE(asked, 1);
}

// The adapter is pulled while the port is open and plugged back in; the system lists it under
// another device name. Opening COM1 again, as Set Up Remote, Get Speed and the Ports window's
// OK do after a lost port, reaches it there.
void TestPortNames::reopenAfterLostPortFindsTheAdapterUnderItsNewName()
{
    auto first = std::make_unique<PseudoTerminal>();
    PseudoTerminal second; // where the adapter comes back; made now so its name differs
    QVERIFY(first->isValid() && second.isValid());
    PortList listed{adapter(first->slavePath(), Ftdi, "FT232R USB UART")};
    setSystemSerialPortsSource([&] { return listed; });

    QCOMPARE(OpenUnitPort(0), 0);
    QCOMPARE(SioPutc(0, 'a'), 0);
    QCOMPARE(first->receive(1), QByteArray("a"));

    first->closeMaster(); // pulled
    // Closing the master end hangs up the terminal much as a pulled adapter would. The loss shows
    // when a byte is asked for, and SioPortLost then tells it apart from a port that was never
    // opened.
    QCOMPARE(nextByte(0), SioPortNotOpen);
    QVERIFY(SioPortLost(0));
    // Still gone. (An empty list would make COM1 /dev/ttyS0, which may be a real port here.)
    listed = {adapter(QStringLiteral("/nonexistent/ttyUSB0"), Ftdi)};
    QVERIFY(OpenUnitPort(0) < 0);
    // A failed attempt must not clear the lost mark; only the successful open further down does.
    QVERIFY(SioPortLost(0));

    // Plugged back in, under a new name.
    listed = {adapter(second.slavePath(), Ftdi, "FT232R USB UART")};
    // The by-id name is the same as before, so the adapter is COM1 again although its path has
    // changed. Bytes are then passed both ways to show that the new terminal is the one in use.
    QCOMPARE(OpenUnitPort(0), 0);
    QVERIFY(!SioPortLost(0));
    QCOMPARE(SioPutc(0, 'b'), 0);
    QCOMPARE(second.receive(1), QByteArray("b"));
    QVERIFY(second.send("c"));
    QCOMPARE(nextByte(0), int('c'));
}

// These tests show no window, so a plain core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestPortNames)
#include "test_portnames.moc"
