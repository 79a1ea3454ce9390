// The system's own list of serial ports, made from what the enumeration found on a machine of
// the test's making (a folder standing for "/"): each adapter by its /dev/serial/by-id name,
// adapters told from on-board ports, and COM numbers given out on-board ports first.

#include <QTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "serial/PortNames.h"
#include "serial/SystemPorts.h"

namespace {

const QString Ftdi = QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const QString Prolific =
    QStringLiteral("usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
const QString Arduino = QStringLiteral("usb-Arduino__www.arduino.cc__0043_8573-if00");
const QString Exar = QStringLiteral("usb-Exar_XR21V1410-if00");

// A machine's /dev under a folder: device nodes as plain files, by-id links as udev makes them
// (relative, two folders up).
class FakeRoot
{
public:
    FakeRoot() { QDir(m_dir.path()).mkpath(QStringLiteral("dev/serial/by-id")); }
    QString path() const { return m_dir.path(); }
    bool device(const QString &name)
    {
        QFile node(m_dir.filePath(QStringLiteral("dev/") + name));
        return node.open(QIODevice::WriteOnly);
    }
    bool byId(const QString &link, const QString &device)
    {
        return QFile::link(QStringLiteral("../../") + device,
                           m_dir.filePath(QStringLiteral("dev/serial/by-id/") + link));
    }

private:
    QTemporaryDir m_dir;
};

EnumeratedPort found(const char *name, bool vendorId = false, const char *description = "")
{
    return {QStringLiteral("/dev/") + QLatin1String(name), QString::fromLatin1(description),
            vendorId};
}

} // namespace

class TestSystemPorts : public QObject
{
    Q_OBJECT

private slots:
    void adaptersGetTheirByIdNames();
    void comNumbersGoToOnBoardPortsFirst();
    void aDeviceWithoutALinkHasNoByIdName();
};

void TestSystemPorts::adaptersGetTheirByIdNames()
{
    FakeRoot root;
    for (const char *name :
         {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyACM0", "ttyXR0", "ttyAMA0"})
        QVERIFY(root.device(QLatin1String(name)));
    QVERIFY(root.byId(Prolific, QStringLiteral("ttyUSB0")));
    QVERIFY(root.byId(Ftdi, QStringLiteral("ttyUSB1")));
    QVERIFY(root.byId(Arduino, QStringLiteral("ttyACM0")));
    QVERIFY(root.byId(Exar, QStringLiteral("ttyXR0")));

    const QList<SerialPortEntry> listed = listedSerialPorts(
        {found("ttyUSB1", true, "FT232R USB UART"), found("ttyS1"), found("ttyACM0", true),
         found("ttyXR0"), found("ttyS0"), found("ttyUSB0", true), found("ttyAMA0")},
        root.path());

    // In the enumeration's order: path, description, adapter, by-id name.
    const QList<SerialPortEntry> expected = {
        {"/dev/ttyUSB1", "FT232R USB UART", true, Ftdi},
        {"/dev/ttyS1", "", false, ""},
        {"/dev/ttyACM0", "", true, Arduino},
        // No vendor number and not an adapter's device name: its by-id link tells.
        {"/dev/ttyXR0", "", true, Exar},
        {"/dev/ttyS0", "", false, ""},
        {"/dev/ttyUSB0", "", true, Prolific},
        {"/dev/ttyAMA0", "", false, ""},
    };
    QCOMPARE(listed, expected);
}

void TestSystemPorts::comNumbersGoToOnBoardPortsFirst()
{
    FakeRoot root;
    for (const char *name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0"})
        QVERIFY(root.device(QLatin1String(name)));
    QVERIFY(root.byId(Prolific, QStringLiteral("ttyUSB0")));
    QVERIFY(root.byId(Ftdi, QStringLiteral("ttyUSB1")));
    QVERIFY(root.byId(Arduino, QStringLiteral("ttyACM0")));

    // Plugged in the order Prolific, FTDI, Arduino; the kernel lists them as it likes.
    const QList<SerialPortEntry> listed =
        listedSerialPorts({found("ttyUSB1", true), found("ttyS10"), found("ttyACM0", true),
                           found("ttyUSB0", true), found("ttyS1"), found("ttyS0")},
                          root.path());
    const auto noVariables = [](const QString &) { return QString(); };
    QStringList comPorts;
    for (int number = 1; number <= 7; ++number)
        comPorts << comDevice(number, listed, noVariables);
    QCOMPARE(comPorts, (QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS10", "/dev/ttyACM0",
                                    "/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyS6"}));
}

void TestSystemPorts::aDeviceWithoutALinkHasNoByIdName()
{
    FakeRoot root;
    QVERIFY(root.device(QStringLiteral("ttyUSB0")));
    QVERIFY(root.device(QStringLiteral("ttyUSB1")));
    QVERIFY(root.byId(Ftdi, QStringLiteral("ttyUSB1")));
    // A link to a device that is gone names nothing.
    QVERIFY(root.byId(Prolific, QStringLiteral("ttyUSB7")));

    const QList<SerialPortEntry> listed =
        listedSerialPorts({found("ttyUSB0", true), found("ttyUSB1", true)}, root.path());
    QCOMPARE(listed, (QList<SerialPortEntry>{{"/dev/ttyUSB0", "", true, ""},
                                             {"/dev/ttyUSB1", "", true, Ftdi}}));
}

QTEST_GUILESS_MAIN(TestSystemPorts)
#include "test_systemports.moc"
