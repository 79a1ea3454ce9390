// The Windows serial device on a real line: run under Wine by pty_com_port.py, which holds the
// other end of COM1 (a Linux pseudo-terminal) and answers one-byte requests:
//   'S' the line's settings as the pseudo-terminal holds them, one text line
//   'E' echoes the next 256 bytes
//   'X' closes the line, as a pulled cable does (and measures this program's CPU time after it)
//   'H' n (four bytes) stalls the line for a second, then takes up to n bytes, answers "got k"
//   'C' n closes the line as soon as n more bytes have arrived

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <map>

#include "serial/Sio.h"
#include "serial/SystemPorts.h"
#include "serial/WinSerialDevice.h"

namespace {

using Settings = std::map<QString, QString>;

// "speed=9600 csize=8 ..." as name and value.
Settings parseSettings(const QByteArray &line)
{
    Settings settings;
    for (const QByteArray &field : line.trimmed().split(' ')) {
        const qsizetype equals = field.indexOf('=');
        if (equals > 0)
            settings[QString::fromLatin1(field.left(equals))] =
                QString::fromLatin1(field.mid(equals + 1));
    }
    return settings;
}

// What a raw line without flow control has off.
const QStringList RawOff = {
    QStringLiteral("crtscts"), QStringLiteral("ixon"),  QStringLiteral("ixoff"),
    QStringLiteral("icrnl"),   QStringLiteral("inlcr"), QStringLiteral("igncr"),
    QStringLiteral("istrip"),  QStringLiteral("opost"), QStringLiteral("icanon"),
    QStringLiteral("echo"),    QStringLiteral("isig"),  QStringLiteral("iexten"),
};

// Between two bytes of an upload.
constexpr int UploadTickMs = 125;

qint64 writtenCount(const QSignalSpy &written)
{
    qint64 count = 0;
    for (const QList<QVariant> &signal : written)
        count += signal.at(0).toLongLong();
    return count;
}

qint32 comNumber()
{
    const int number = qEnvironmentVariableIntValue("OMBREL_TEST_COM");
    return number > 0 ? number : 1;
}

} // namespace

class TestWinSerialDevice : public QObject
{
    Q_OBJECT

private:
    WinSerialDevice *m_device = nullptr;

    // Bytes from the device until `count` have come or the time is up.
    QByteArray receive(qsizetype count, int timeoutMs = 3000)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        while (bytes.size() < count && !deadline.hasExpired()) {
            QTest::qWait(5);
            bytes += m_device->takeReceived();
        }
        return bytes;
    }

    // The same through the serial functions, as the program reads the unit's port.
    static QByteArray receiveThroughLayer(qint32 portIndex, char end, int timeoutMs = 3000)
    {
        QByteArray bytes;
        QDeadlineTimer deadline(timeoutMs);
        while (!bytes.endsWith(end) && !deadline.hasExpired()) {
            const qint32 got = SioGetc(portIndex);
            if (got >= 0)
                bytes += static_cast<char>(got);
            else
                QTest::qWait(5);
        }
        return bytes;
    }

    Settings askSettings()
    {
        if (m_device->write('S') != SioOk)
            return {};
        QByteArray line;
        QDeadlineTimer deadline(3000);
        while (!line.endsWith('\n') && !deadline.hasExpired()) {
            QTest::qWait(5);
            line += m_device->takeReceived();
        }
        return parseSettings(line);
    }

private slots:
    void initTestCase()
    {
        m_device = new WinSerialDevice(comNumber() - 1, this);
        QCOMPARE(m_device->devicePath(), QStringLiteral("\\\\.\\COM%1").arg(comNumber()));
        QCOMPARE(m_device->open(), qint32(SioOk));
        QVERIFY(m_device->isOpen());
    }

    void listsTheLinesPort()
    {
        const QString name = QStringLiteral("COM%1").arg(comNumber());
        const QList<SerialPortEntry> ports = portsListedBySystem();
        QVERIFY2(std::any_of(ports.cbegin(), ports.cend(),
                             [&](const SerialPortEntry &port) { return port.path == name; }),
                 qPrintable(name + QStringLiteral(" is not among the listed ports")));
    }

    void missingPortIsNoDevice()
    {
        WinSerialDevice missing(199); // COM200
        QCOMPARE(missing.open(), qint32(SioNoDevice));
        QVERIFY(!missing.isOpen());
        QCOMPARE(missing.write('x'), qint32(SioPortNotOpen));
    }

    // The line holds what configure() was given, raw and without flow control, whatever it
    // held before (the harness leaves it at 1200 7E2, cooked, with both kinds of flow control).
    void lineSettings_data()
    {
        QTest::addColumn<qint32>("baud");
        QTest::addColumn<qint32>("parity");
        QTest::addColumn<qint32>("stopBits");
        QTest::addColumn<qint32>("dataBits");
        QTest::addColumn<QString>("parenb");
        QTest::addColumn<QString>("parodd");
        QTest::addColumn<QString>("cstopb");

        QTest::newRow("19200 7E2") << 19200 << 2 << 2 << 7 << "1"
                                   << "0"
                                   << "1";
        QTest::newRow("4800 8O1") << 4800 << 1 << 0 << 8 << "1"
                                  << "1"
                                  << "0";
        QTest::newRow("19200 8N2") << 19200 << 0 << 2 << 8 << "0"
                                   << "0"
                                   << "1";
        QTest::newRow("9600 8N1, the unit's") << 9600 << 0 << 0 << 8 << "0"
                                              << "0"
                                              << "0";
    }

    void lineSettings()
    {
        QFETCH(qint32, baud);
        QFETCH(qint32, parity);
        QFETCH(qint32, stopBits);
        QFETCH(qint32, dataBits);
        QFETCH(QString, parenb);
        QFETCH(QString, parodd);
        QFETCH(QString, cstopb);
        // A Linux pseudo-terminal keeps 8 data bits without parity only: another frame could
        // not be read back, and would leave the line in a state Wine reads as no parity at all.
        if (qEnvironmentVariableIntValue("OMBREL_TEST_FRAME_8N_ONLY") &&
            (dataBits != 8 || parity != 0))
            QSKIP("the line holds 8 data bits without parity only");

        QCOMPARE(m_device->configure(baud, -1, -1, -1), qint32(SioOk));
        QCOMPARE(m_device->configure(-1, parity, stopBits, dataBits), qint32(SioOk));
        Settings line = askSettings();
        QVERIFY2(!line.empty(), "the line's settings did not come back");
        QCOMPARE(line["speed"], QString::number(baud));
        QCOMPARE(line["csize"], QString::number(dataBits));
        QCOMPARE(line["parenb"], parenb);
        if (parenb == QStringLiteral("1"))
            QCOMPARE(line["parodd"], parodd);
        QCOMPARE(line["cstopb"], cstopb);
        for (const QString &off : RawOff)
            QVERIFY2(line[off] == QStringLiteral("0"), qPrintable(off + QStringLiteral(" is on")));
    }

    void badSettingsAreRefused()
    {
        QCOMPARE(m_device->configure(0, -1, -1, -1), qint32(SioBadParameter));
        QCOMPARE(m_device->configure(-1, 3, -1, -1), qint32(SioBadParameter));
        QCOMPARE(m_device->configure(-1, -1, 3, -1), qint32(SioBadParameter));
        QCOMPARE(m_device->configure(-1, -1, -1, 9), qint32(SioBadParameter));
        QVERIFY(m_device->isOpen());
    }

    // Every byte value crosses unchanged both ways (no flow control characters taken, no line
    // ends translated), and arriving bytes are announced.
    void everyByteBothWays()
    {
        QByteArray all;
        for (int value = 0; value < 256; ++value)
            all += static_cast<char>(value);
        QSignalSpy announced(m_device, &SerialDevice::received);
        QSignalSpy written(m_device, &SerialDevice::written);
        m_device->discardPendingInput();
        QCOMPARE(m_device->write('E'), qint32(SioOk));
        for (const char byte : all)
            QCOMPARE(m_device->write(static_cast<quint8>(byte)), qint32(SioOk));
        // Each byte is counted once the driver has taken it, and all of them are.
        QVERIFY(m_device->waitForWritten(2000));
        QCOMPARE(writtenCount(written), all.size() + 1);

        // Left to the device's own look at the port: no read from here until it says so.
        QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 3000);
        const QByteArray back = receive(all.size());
        QCOMPARE(back.size(), all.size());
        QCOMPARE(back, all);
    }

    // A stalled line: write() never waits for it, and each byte is counted once the driver has
    // taken it, no more and no fewer. A short stall holds the bytes in the driver until the line
    // takes them; one longer than the write time-out fails the writes: nothing more is counted,
    // and the device stays open.
    void stalledLine_data()
    {
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<bool>("taken");
        QTest::newRow("shorter than the write time-out") << 20 << true;
        QTest::newRow("longer than the write time-out") << 1000 << false;
    }

    void stalledLine()
    {
        QFETCH(int, stallMs);
        QFETCH(bool, taken);
        constexpr quint32 Size = 16 * 1024;
        QCOMPARE(m_device->write('H'), qint32(SioOk));
        for (const int shift : {24, 16, 8, 0})
            QCOMPARE(m_device->write(static_cast<quint8>(Size >> shift)), qint32(SioOk));
        for (const int shift : {8, 0})
            QCOMPARE(m_device->write(static_cast<quint8>(stallMs >> shift)), qint32(SioOk));
        QCOMPARE(receive(8), QByteArray("stalled\n"));

        QSignalSpy written(m_device, &SerialDevice::written);
        QSignalSpy failed(m_device, &SerialDevice::writeFailed);
        QElapsedTimer writing;
        writing.start();
        qint64 longest = 0;
        for (quint32 value = 0; value < Size; ++value) {
            const qint64 before = writing.nsecsElapsed();
            QCOMPARE(m_device->write(static_cast<quint8>(value)), qint32(SioOk));
            longest = qMax(longest, writing.nsecsElapsed() - before);
        }
        QVERIFY2(longest < 10'000'000,
                 qPrintable(QStringLiteral("a write() took %1 us").arg(longest / 1000)));

        QTRY_VERIFY_WITH_TIMEOUT(writtenCount(written) == Size || !failed.isEmpty(), 10000);
        const QByteArray answer = receive(qsizetype(qstrlen("got 16384\n")), 5000);
        QVERIFY2(answer.startsWith("got "), answer.constData());
        QCOMPARE(answer.mid(4).trimmed().toLongLong(), writtenCount(written));
        QCOMPARE(failed.isEmpty(), taken);
        if (taken)
            QCOMPARE(writtenCount(written), Size);
        QVERIFY(m_device->isOpen());
        QVERIFY(m_device->waitForWritten(1000)); // nothing left queued either way
    }

    // Input dropped while a read is under way: the read starts afresh and the next answer comes.
    void discardedInputThenTheNextAnswer()
    {
        QSignalSpy announced(m_device, &SerialDevice::received);
        QCOMPARE(m_device->write('E'), qint32(SioOk));
        for (int value = 0; value < 256; ++value)
            QCOMPARE(m_device->write(static_cast<quint8>(value)), qint32(SioOk));
        QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 3000);
        QTest::qWait(300); // the whole echo is in
        m_device->discardPendingInput();
        QVERIFY(m_device->takeReceived().isEmpty());
        QTest::qWait(100);
        QVERIFY(m_device->takeReceived().isEmpty());
        const Settings line = askSettings();
        QCOMPARE(line.at(QStringLiteral("speed")), QStringLiteral("9600"));
        QVERIFY(m_device->isOpen());
    }

    // The program's way in: the serial functions on the unit's port index, then a pulled cable.
    void closesAndOpensAgainThroughTheLayer()
    {
        m_device->close();
        QVERIFY(!m_device->isOpen());
        QCOMPARE(m_device->write('x'), qint32(SioPortNotOpen));

        const qint32 index = comNumber() - 1;
        QVERIFY(OpenUnitPort(static_cast<qint16>(index)) >= 0);
        QVERIFY(SioIsOpen(index));
        QCOMPARE(SioRxClear(index), qint32(SioOk));
        QCOMPARE(SioPutc(index, 'S'), qint32(SioOk));
        Settings line = parseSettings(receiveThroughLayer(index, '\n'));
        QCOMPARE(line["speed"], QStringLiteral("9600"));
        QCOMPARE(line["csize"], QStringLiteral("8"));
        QCOMPARE(line["parenb"], QStringLiteral("0"));
        QCOMPARE(line["cstopb"], QStringLiteral("0"));
        QCOMPARE(line["crtscts"], QStringLiteral("0"));
        QCOMPARE(line["ixon"], QStringLiteral("0"));
    }

    // The line goes away under the open port while bytes are written to it, one at a time as an
    // upload does: the bytes counted as written are the ones that reached the line, the layer
    // hears of the loss once, counts the port as not open, and nothing keeps polling it (the
    // harness measures the CPU time meanwhile).
    void pulledCableEndsInLost()
    {
        const qint32 index = comNumber() - 1;
        QSignalSpy lost(sioEvents(), &SioEvents::portLost);
        QSignalSpy written(sioEvents(), &SioEvents::bytesWritten);
        constexpr int Reaching = 3;
        QCOMPARE(SioPutc(index, 'C'), qint32(SioOk));
        QCOMPARE(SioPutc(index, Reaching), qint32(SioOk));
        for (int byte = 0; byte < Reaching + 3 && SioIsOpen(index); ++byte) {
            QTest::qWait(UploadTickMs);
            if (SioIsOpen(index))
                (void)SioPutc(index, 'a' + byte); // fails once the line is gone
        }

        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 3000);
        qint64 counted = 0;
        for (const QList<QVariant> &signal : written)
            counted += signal.at(1).toLongLong();
        QCOMPARE(counted, qint64(2 + Reaching));
        QCOMPARE(lost.first().first().toInt(), index);
        QVERIFY(SioPortLost(index));
        QVERIFY(!SioIsOpen(index));
        QCOMPARE(SioGetc(index), qint32(SioPortNotOpen));
        QCOMPARE(SioPutc(index, 'x'), qint32(SioPortNotOpen));

        // Idle on the dead line while the harness measures; the loss is not told again.
        QTest::qWait(3500);
        QCOMPARE(lost.count(), 1);
        QVERIFY(!SioIsOpen(index));
    }

    void cleanupTestCase() { SioCloseAll(); }
};

QTEST_GUILESS_MAIN(TestWinSerialDevice)
#include "test_winserialdevice.moc"
