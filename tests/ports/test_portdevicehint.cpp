/*
 * Checks the texts of portDeviceHint and portChoiceHint against tables of made-up environments,
 * port lists and COM numbers. Each table function fills rows that QtTest hands, one at a time, to
 * the test function of the same name without "_data". That function turns the row's NAME=value
 * strings into a map and passes a lookup on it to the function under test, so the machine's own
 * variables and ports play no part. One further test omits the lookup and sets a real variable, to
 * cover the default.
 */
#include <QTest>

#include "ports/PortDeviceHint.h"

using PortList = QList<SerialPortEntry>;
// Lets a port list travel through a QVariant, which is how QtTest stores the values of a column.
// The alias gives addColumn and QFETCH one type name to agree on.
Q_DECLARE_METATYPE(PortList)

// The Ports window's tooltip: the device behind the chosen COM number, then the COM numbers in
// use on this machine, as `ombrel --list-ports` prints them.
class TestPortDeviceHint : public QObject
{
    Q_OBJECT

private slots:
    void hintLines_data();
    void hintLines();
    void readsTheProcessEnvironmentByDefault();
    void choiceHint_data();
    void choiceHint();
};

void TestPortDeviceHint::hintLines_data()
{
    // Rows stream their values in the order of these columns, and QFETCH asks for them by the same
    // names and types; a change here has to be made in each row and in hintLines() too.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<PortList>("ports");
    QTest::addColumn<QStringList>("expected");

    // The adapter stands first on purpose: the expected texts still give COM1 to /dev/ttyS0 and
    // COM2 to /dev/ttyUSB0, so numbering cannot follow the order of the list.
    const PortList ports{{"/dev/ttyUSB0", "FT232R USB UART", true, "usb-FTDI_FT232R"},
                         {"/dev/ttyS0", "", false, ""}};
    // COM10 is set before COM3 but expected after it, which also rules out sorting the names as
    // text, where "COM10" precedes "COM3".
    QTest::newRow("port named by a variable")
        << QStringList{"OMBREL_COM10=/dev/ttyACM0", "OMBREL_COM3=/dev/pts/77"} << 3 << ports
        << QStringList{"COM3 is /dev/pts/77 (set by OMBREL_COM3).",
                       "COM numbers on this machine (on-board ports first, then adapters):",
                       "COM1  /dev/ttyS0  (on-board)",
                       "COM2  /dev/ttyUSB0  FT232R USB UART  (adapter)",
                       "COM3  /dev/pts/77  (set by OMBREL_COM3)",
                       "COM10  /dev/ttyACM0  (set by OMBREL_COM10)",
                       "Any other COM n is /dev/ttyS(n-1); the variable OMBREL_COMn names another "
                       "device."};
    QTest::newRow("port from the system's list")
        << QStringList{} << 2 << ports
        << QStringList{"COM2 is /dev/ttyUSB0.",
                       "COM numbers on this machine (on-board ports first, then adapters):",
                       "COM1  /dev/ttyS0  (on-board)",
                       "COM2  /dev/ttyUSB0  FT232R USB UART  (adapter)",
                       "Any other COM n is /dev/ttyS(n-1); the variable OMBREL_COMn names another "
                       "device."};
    // Two ports take COM1 and COM2, so 4 falls back to the rule /dev/ttyS(n-1): 4 - 1 gives
    // /dev/ttyS3.
    QTest::newRow("beyond the list")
        << QStringList{} << 4 << ports
        << QStringList{"COM4 is /dev/ttyS3, which the system does not list.",
                       "COM numbers on this machine (on-board ports first, then adapters):",
                       "COM1  /dev/ttyS0  (on-board)",
                       "COM2  /dev/ttyUSB0  FT232R USB UART  (adapter)",
                       "Any other COM n is /dev/ttyS(n-1); the variable OMBREL_COMn names another "
                       "device."};
    // With no rows to show, one sentence replaces the heading, the list and the closing line.
    QTest::newRow("nothing listed, nothing set")
        << QStringList{} << 2 << PortList{}
        << QStringList{"COM2 is /dev/ttyS1, which the system does not list.",
                       "No serial port: the system lists none and no OMBREL_COMn variable is set. "
                       "COM n stands for /dev/ttyS(n-1)."};
    // A number out of range changes the first line only; the list still follows.
    QTest::newRow("number below 1")
        << QStringList{} << 0 << ports
        << QStringList{"COM0 is no port: COM numbers run from 1 to 256.",
                       "COM numbers on this machine (on-board ports first, then adapters):",
                       "COM1  /dev/ttyS0  (on-board)",
                       "COM2  /dev/ttyUSB0  FT232R USB UART  (adapter)",
                       "Any other COM n is /dev/ttyS(n-1); the variable OMBREL_COMn names another "
                       "device."};
    // A variable for a number above 256 counts as not set: neither line mentions /dev/pts/9.
    QTest::newRow("number above 256, its variable not listed")
        << QStringList{"OMBREL_COM300=/dev/pts/9"} << 300 << PortList{}
        << QStringList{"COM300 is no port: COM numbers run from 1 to 256.",
                       "No serial port: the system lists none and no OMBREL_COMn variable is set. "
                       "COM n stands for /dev/ttyS(n-1)."};
}

void TestPortDeviceHint::hintLines()
{
    QFETCH(QStringList, environment);
    QFETCH(int, portNumber);
    QFETCH(PortList, ports);
    QFETCH(QStringList, expected);

    QMap<QString, QString> variables;
    // The split is at the first '=', so a value may itself contain that sign. A name missing from
    // the map reads as a null string.
    for (const QString &assignment : environment)
        variables.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    const QString hint = portDeviceHint(portNumber, ports,
                                        [&](const QString &name) { return variables.value(name); });
    // Comparing whole lists also fixes the number of lines and rules out a newline at the end,
    // which would add an empty entry.
    QCOMPARE(hint.split(u'\n'), expected);
}

void TestPortDeviceHint::readsTheProcessEnvironmentByDefault()
{
    qputenv("OMBREL_COM5", "/dev/ttyUSB7");
    const QString hint = portDeviceHint(5, {});
    // Unset before the checks, because a failing QVERIFY2 returns at once and would leave the
    // variable to later tests.
    qunsetenv("OMBREL_COM5");
    QVERIFY2(hint.startsWith(QStringLiteral("COM5 is /dev/ttyUSB7 (set by OMBREL_COM5).\n")),
             qPrintable(hint));
    // The newlines on both sides demand a complete line with another after it.
    QVERIFY2(hint.contains(QStringLiteral("\nCOM5  /dev/ttyUSB7  (set by OMBREL_COM5)\n")),
             qPrintable(hint));
}

// The status line's tooltip when a set-up gave up or a port would not open: the chosen COM
// number's device, then every other one the system lists or a variable names.
void TestPortDeviceHint::choiceHint_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<PortList>("ports");
    QTest::addColumn<QString>("expected");

    const PortList ports{{"/dev/ttyUSB0", "FT232R USB UART", true, "usb-FTDI_FT232R"},
                         {"/dev/ttyS0", "", false, ""}};
    QTest::newRow("an on-board port chosen, the adapter is COM2")
        << QStringList{} << 1 << ports
        << "COM1 is /dev/ttyS0, an on-board port. COM2 is /dev/ttyUSB0, FT232R USB UART: choose "
           "it in Options, Com Ports.";
    // Adapters are numbered by their by-id names: usb-Arduino comes before usb-FTDI.
    QTest::newRow("several others")
        << QStringList{"OMBREL_COM5=/dev/pts/7"} << 2
        << (ports + PortList{{"/dev/ttyACM0", "", true, "usb-Arduino"}})
        << "COM2 is /dev/ttyACM0, an adapter. COM1 is /dev/ttyS0, an on-board port. COM3 is "
           "/dev/ttyUSB0, FT232R USB UART. COM5 is /dev/pts/7, set by OMBREL_COM5: choose one in "
           "Options, Com Ports.";
    // The only adapter would be COM1, but the variable takes that number. The displaced device is
    // named in the first sentence and not offered as another choice.
    QTest::newRow("a variable in place of a listed port")
        << QStringList{"OMBREL_COM1=/tmp/unit"} << 1 << PortList{{"/dev/ttyUSB0", "", true, ""}}
        << "COM1 is /tmp/unit, set by OMBREL_COM1 in place of /dev/ttyUSB0. The system lists no "
           "other serial port.";
    QTest::newRow("nothing listed")
        << QStringList{} << 1 << PortList{}
        << "COM1 is /dev/ttyS0, which the system does not list. The system lists no other "
           "serial port.";
    // Two other ports end in "choose one"; a single other port, as in the first row, ends in
    // "choose it".
    QTest::newRow("beyond the list") << QStringList{} << 4 << ports
                                     << "COM4 is /dev/ttyS3, which the system does not list. COM1 "
                                        "is /dev/ttyS0, an on-board port. COM2 is /dev/ttyUSB0, "
                                        "FT232R USB UART: choose one in Options, Com Ports.";
    // Since 0 is no port, both listed ports count as others.
    QTest::newRow("number below 1")
        << QStringList{} << 0 << ports
        << "COM0 is no port: COM numbers run from 1 to 256. COM1 is /dev/ttyS0, an on-board port. "
           "COM2 is /dev/ttyUSB0, FT232R USB UART: choose one in Options, Com Ports.";
}

void TestPortDeviceHint::choiceHint()
{
    QFETCH(QStringList, environment);
    QFETCH(int, portNumber);
    QFETCH(PortList, ports);
    QFETCH(QString, expected);

    QMap<QString, QString> variables;
    for (const QString &assignment : environment)
        variables.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    QCOMPARE(portChoiceHint(portNumber, ports,
                            [&](const QString &name) { return variables.value(name); }),
             expected);
}

QTEST_MAIN(TestPortDeviceHint)
#include "test_portdevicehint.moc"
