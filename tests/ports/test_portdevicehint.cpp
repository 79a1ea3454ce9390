#include <QTest>

#include "ports/PortDeviceHint.h"

Q_DECLARE_METATYPE(QList<SystemSerialDevice>)

// The Ports window's tooltip: the device behind the chosen COM number, the numbers the
// environment maps, and the serial devices the system lists.
class TestPortDeviceHint : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void hintLines_data();
    void hintLines();

private:
    QList<QByteArray> m_variablesSet;
};

void TestPortDeviceHint::cleanup()
{
    for (const QByteArray &name : std::as_const(m_variablesSet))
        qunsetenv(name.constData());
    m_variablesSet.clear();
}

void TestPortDeviceHint::hintLines_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<QList<SystemSerialDevice>>("devices");
    QTest::addColumn<QStringList>("expectedLines"); // in this order, among the hint's lines

    const QList<SystemSerialDevice> adapters{{"/dev/ttyUSB0", "FT232R USB UART"},
                                             {"/dev/ttyS0", ""}};
    QTest::newRow("port named by the environment")
        << QStringList{"OMBREL_COM10=/dev/ttyACM0", "OMBREL_COM3=/dev/pts/77"} << 3 << adapters
        << QStringList{"COM3 is /dev/pts/77 (set by OMBREL_COM3).",
                       "Set on this machine:",
                       "  COM3 = /dev/pts/77",
                       "  COM10 = /dev/ttyACM0",
                       "Serial devices the system lists:",
                       "  /dev/ttyUSB0 (FT232R USB UART)",
                       "  /dev/ttyS0"};
    QTest::newRow("default device, nothing listed")
        << QStringList{} << 2 << QList<SystemSerialDevice>{}
        << QStringList{"COM2 is /dev/ttyS1.", "The system lists no serial devices."};
    QTest::newRow("number below 1")
        << QStringList{} << 0 << adapters
        << QStringList{"COM0 is no port: COM numbers run from 1 to 256."};
    QTest::newRow("number above 256")
        << QStringList{"OMBREL_COM300=/dev/pts/9"} << 300 << adapters
        << QStringList{"COM300 is no port: COM numbers run from 1 to 256."};
}

void TestPortDeviceHint::hintLines()
{
    QFETCH(QStringList, environment);
    QFETCH(int, portNumber);
    QFETCH(QList<SystemSerialDevice>, devices);
    QFETCH(QStringList, expectedLines);

    for (const QString &assignment : environment) {
        const QByteArray name = assignment.section(u'=', 0, 0).toLatin1();
        qputenv(name.constData(), assignment.section(u'=', 1).toLocal8Bit());
        m_variablesSet << name;
    }

    const QString hint = portDeviceHint(portNumber, devices);
    const QStringList lines = hint.split(u'\n');
    qsizetype from = 0;
    for (const QString &expected : expectedLines) {
        const qsizetype at = lines.indexOf(expected, from);
        QVERIFY2(at >= 0,
                 qPrintable(
                     QStringLiteral("missing or out of order: \"%1\" in\n%2").arg(expected, hint)));
        from = at + 1;
    }
    QVERIFY2(!hint.contains(QStringLiteral("COM300 =")), "numbers beyond 256 are not listed");
}

QTEST_MAIN(TestPortDeviceHint)
#include "test_portdevicehint.moc"
