// The Ports window's hint on Windows, from the system's own port list: run under Wine by
// pty_com_port.py with COM1 and COM3 of the prefix on pseudo-terminals. Wine gives the machine's
// own serial devices (/dev/ttyS*) the COM numbers left over, so COM2 may be there too; no machine
// here has 200 of them.

#include <QTest>

#include <algorithm>

#include "ports/PortDeviceHint.h"
#include "serial/SystemPorts.h"

class TestPortHint : public QObject
{
    Q_OBJECT

private slots:
    // The system lists the two mapped ports by their COM names, and no COM200.
    void systemListsTheMappedPorts()
    {
        const QList<SerialPortEntry> ports = systemSerialPorts();
        const auto listed = [&](const QString &name) {
            return std::any_of(ports.cbegin(), ports.cend(), [&](const SerialPortEntry &port) {
                return port.path.compare(name, Qt::CaseInsensitive) == 0;
            });
        };
        QVERIFY2(listed(QStringLiteral("COM1")), "COM1 is not listed");
        QVERIFY2(listed(QStringLiteral("COM3")), "COM3 is not listed");
        QVERIFY2(!listed(QStringLiteral("COM200")), "COM200 is listed");
    }

    // The hint's first line says what the chosen number is on this machine; the lines after
    // it list the machine's ports, COM1 before COM3.
    void hintForTheChosenNumber_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("first");
        QTest::newRow("COM1, mapped") << 1 << "COM1 is ";
        QTest::newRow("COM200, not there") << 200 << "COM200 is not among this machine's ports.";
        QTest::newRow("COM3, mapped") << 3 << "COM3 is ";
        QTest::newRow("COM257, no port")
            << 257 << "COM257 is no port: COM numbers run from 1 to 256.";
    }

    void hintForTheChosenNumber()
    {
        QFETCH(int, number);
        QFETCH(QString, first);
        const QStringList lines = portDeviceHint(number, systemSerialPorts()).split(u'\n');
        QVERIFY2(lines.constFirst().startsWith(first), qPrintable(lines.join(u'|')));
        const qsizetype heading = lines.indexOf(QStringLiteral("COM ports on this machine:"));
        QVERIFY2(heading == 1, qPrintable(lines.join(u'|')));
        const QStringList listing = lines.mid(heading + 1);
        const auto lineOf = [&](const QString &name) {
            return std::find_if(listing.cbegin(), listing.cend(),
                                [&](const QString &line) { return line.startsWith(name); }) -
                   listing.cbegin();
        };
        QVERIFY2(lineOf(QStringLiteral("COM1")) < lineOf(QStringLiteral("COM3")),
                 qPrintable(lines.join(u'|')));
        QVERIFY2(lineOf(QStringLiteral("COM3")) < listing.size(), qPrintable(lines.join(u'|')));
    }
};

QTEST_GUILESS_MAIN(TestPortHint)
#include "test_porthint.moc"
