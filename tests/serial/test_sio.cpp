// The serial layer against real pseudo-terminals and against in-memory lines.

#include <QSignalSpy>
#include <QtTest>

#include "serial/Sio.h"
#include "support/NextByte.h"
#include "support/PseudoTerminal.h"
#include "testing/MemorySerialDevice.h"

class SioTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void bytesBothWaysOverPty();
    void sentBytesAreCountedWhenTheDeviceHasThem();
    void rxClearDiscardsWaitingBytes();
    void doneClosesThePort();
    void secondOpenOfTheSameDeviceFails();
    void otherSideGoingAwayClosesThePort();
    void openFailures_data();
    void openFailures();
    void callsOnClosedOrInvalidPorts_data();
    void callsOnClosedOrInvalidPorts();
    void putcOutsideByteRangeSendsNothing();
    void receiveBufferHoldsOldestBytesUpToItsSize();
    void unsupportedLineSettingsAreRefused();
    void unitPortSetsTheLineOnAPty();
};

void SioTest::cleanup()
{
    SioCloseAll();
    resetSerialDeviceFactory();
    qunsetenv("OMBREL_COM1");
    qunsetenv("OMBREL_COM3");
}

void SioTest::bytesBothWaysOverPty()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    qputenv("OMBREL_COM3", pty.slavePath().toLocal8Bit());

    QCOMPARE(OpenUnitPort(2), 0);
    QCOMPARE(SioRxClear(2), 0);
    QCOMPARE(SioGetc(2), SioNoData);

    for (int byte : {int('1'), int('R'), 0, 255})
        QCOMPARE(SioPutc(2, byte), 0);
    QCOMPARE(pty.receive(4), QByteArray("1R\x00\xff", 4));

    QVERIFY(pty.send(QByteArray("C\x00\x80", 3)));
    QCOMPARE(nextByte(2), int('C'));
    QCOMPARE(SioGetc(2), 0);
    QCOMPARE(SioGetc(2), 0x80);
    QCOMPARE(SioGetc(2), SioNoData);
}

// A byte counts as sent once the device has it: pending until then, and waited for on request.
void SioTest::sentBytesAreCountedWhenTheDeviceHasThem()
{
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    qputenv("OMBREL_COM1", pty.slavePath().toLocal8Bit());
    QCOMPARE(OpenUnitPort(0), 0);
    QSignalSpy written(sioEvents(), &SioEvents::bytesWritten);

    QCOMPARE(SioPutc(0, 'W'), 0);
    QCOMPARE(SioTxPending(0), 1); // queued: the event loop hands it over
    QTRY_COMPARE(SioTxPending(0), 0);
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.at(0).at(1).value<qint64>(), 1);

    QCOMPARE(SioPutc(0, '9'), 0);
    QVERIFY(SioTxDrain(0, 100)); // the last byte of an exchange, waited for
    QCOMPARE(pty.receive(2), QByteArray("W9"));
    QVERIFY(!SioTxDrain(1, 100)); // a port that is not open has nothing sent
}

void SioTest::rxClearDiscardsWaitingBytes()
{
    PseudoTerminal pty;
    qputenv("OMBREL_COM1", pty.slavePath().toLocal8Bit());
    QCOMPARE(OpenUnitPort(0), 0);

    QVERIFY(pty.send("abc"));
    QTest::qWait(100); // let the event loop take them in
    QCOMPARE(SioRxClear(0), 0);
    QCOMPARE(SioGetc(0), SioNoData);

    QVERIFY(pty.send("d"));
    QCOMPARE(nextByte(0), int('d'));
}

void SioTest::doneClosesThePort()
{
    PseudoTerminal pty;
    qputenv("OMBREL_COM1", pty.slavePath().toLocal8Bit());
    QCOMPARE(OpenUnitPort(0), 0);
    QCOMPARE(SioDone(0), 0);
    QCOMPARE(SioPutc(0, 'x'), SioPortNotOpen);
    QCOMPARE(SioGetc(0), SioPortNotOpen);
    QCOMPARE(pty.receive(1, 200), QByteArray());
    // Closed means free: it opens again.
    QCOMPARE(OpenUnitPort(0), 0);
}

void SioTest::secondOpenOfTheSameDeviceFails()
{
    PseudoTerminal pty;
    qputenv("OMBREL_COM1", pty.slavePath().toLocal8Bit());
    qputenv("OMBREL_COM3", pty.slavePath().toLocal8Bit());
    QCOMPARE(OpenUnitPort(0), 0);
    QCOMPARE(OpenUnitPort(2), SioAccessDenied); // the cause, not a later call's "not open"
    QCOMPARE(SioReset(2, 1024, 1024), SioAccessDenied);
    QCOMPARE(SioPutc(0, 'k'), 0); // the first stays usable
    QCOMPARE(pty.receive(1), QByteArray("k"));
}

void SioTest::otherSideGoingAwayClosesThePort()
{
    auto pty = std::make_unique<PseudoTerminal>();
    qputenv("OMBREL_COM1", pty->slavePath().toLocal8Bit());
    QCOMPARE(OpenUnitPort(0), 0);
    QSignalSpy lost(sioEvents(), &SioEvents::portLost);

    pty->closeMaster(); // the cable is pulled
    QCOMPARE(nextByte(0), SioPortNotOpen);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(lost.first().first().toInt(), 0);
    QVERIFY(SioPortLost(0));
    QCOMPARE(SioPutc(0, '1'), SioPortNotOpen);
    QCOMPARE(SioRxClear(0), SioPortNotOpen);

    // Not a busy loop of errors: the event loop stays quiet afterwards.
    QElapsedTimer cpu;
    cpu.start();
    const std::clock_t before = std::clock();
    QTest::qWait(300);
    const double busy = double(std::clock() - before) / CLOCKS_PER_SEC;
    QVERIFY2(busy < 0.2, qPrintable(QStringLiteral("CPU %1 s in 0.3 s").arg(busy)));

    // A new device behind the same name opens again without restarting anything.
    pty = std::make_unique<PseudoTerminal>();
    qputenv("OMBREL_COM1", pty->slavePath().toLocal8Bit());
    QCOMPARE(OpenUnitPort(0), 0);
    QVERIFY(!SioPortLost(0));
    QCOMPARE(SioPutc(0, '1'), 0);
    QCOMPARE(pty->receive(1), QByteArray("1"));
}

void SioTest::openFailures_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("resetCode");

    QTest::newRow("missing device") << QByteArray("/nonexistent/ttyUSB9") << int(SioNoDevice);
    QTest::newRow("not a serial device") << QByteArray("/dev/null") << int(SioOpenFailed);
}

void SioTest::openFailures()
{
    QFETCH(QByteArray, device);
    QFETCH(int, resetCode);
    qputenv("OMBREL_COM1", device);

    QCOMPARE(SioReset(0, 1024, 1024), resetCode);
    QCOMPARE(OpenUnitPort(0), resetCode);
    QCOMPARE(SioPutc(0, '1'), SioPortNotOpen);
    QCOMPARE(SioGetc(0), SioPortNotOpen);
}

void SioTest::callsOnClosedOrInvalidPorts_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("code");

    QTest::newRow("never opened") << 5 << int(SioPortNotOpen);
    QTest::newRow("index -1") << -1 << int(SioBadPortIndex);
    QTest::newRow("index -32768") << -32768 << int(SioBadPortIndex);
    QTest::newRow("past COM256") << 256 << int(SioBadPortIndex);
}

void SioTest::callsOnClosedOrInvalidPorts()
{
    QFETCH(int, port);
    QFETCH(int, code);

    QCOMPARE(SioPutc(port, 0x31), code);
    QCOMPARE(SioGetc(port), code);
    QCOMPARE(SioRxClear(port), code);
    QCOMPARE(SioBaud(port, 9600), code);
    QCOMPARE(SioParms(port, 0, 0, 8), code);
    QCOMPARE(SioDone(port), code);
    QVERIFY(OpenUnitPort(port) < 0);
}

void SioTest::putcOutsideByteRangeSendsNothing()
{
    MemoryPorts ports;
    QCOMPARE(OpenUnitPort(0), 0);
    QCOMPARE(SioPutc(0, 256), SioByteOutOfRange);
    QCOMPARE(SioPutc(0, -1), SioByteOutOfRange);
    QCOMPARE(SioPutc(0, 300), SioByteOutOfRange);
    QCOMPARE(ports.line(0).sent, QByteArray());
}

void SioTest::receiveBufferHoldsOldestBytesUpToItsSize()
{
    MemoryPorts ports;
    QCOMPARE(SioReset(0, 4, 4), 0);
    ports.line(0).receive("abcdef"); // two more than fit: dropped on arrival
    ports.line(0).receive("g");
    QCOMPARE(SioGetc(0), int('a'));
    ports.line(0).receive("h"); // one place free again
    QByteArray taken;
    for (qint32 byte; (byte = SioGetc(0)) >= 0;)
        taken.append(char(byte));
    QCOMPARE(taken, QByteArray("bcdh"));
}

void SioTest::unsupportedLineSettingsAreRefused()
{
    PseudoTerminal pty;
    qputenv("OMBREL_COM1", pty.slavePath().toLocal8Bit());
    QCOMPARE(SioReset(0, 1024, 1024), 0);
    QCOMPARE(SioBaud(0, 9600), 0);
    QCOMPARE(SioBaud(0, -5), SioBadParameter);
    QCOMPARE(SioParms(0, 3, 0, 8), SioBadParameter);
    QCOMPARE(SioParms(0, 0, 0, 9), SioBadParameter);
    QCOMPARE(SioParms(0, 0, 0, 8), 0);
}

void SioTest::unitPortSetsTheLineOnAPty()
{
    // The terminal starts out with everything a unit would not understand: 19200 baud, 7 data
    // bits, odd parity, two stop bits, both kinds of flow control and a cooked line. Opening the
    // unit's port must leave 9600 baud both ways, 8 data bits, no parity, one stop bit, no flow
    // control and a raw line, read back from the terminal itself.
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    termios wrong{};
    QVERIFY(pty.attributes(&wrong));
    cfsetispeed(&wrong, B19200);
    cfsetospeed(&wrong, B19200);
    wrong.c_cflag &= ~tcflag_t(CSIZE);
    wrong.c_cflag |= CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    wrong.c_iflag |= IXON | IXOFF | ICRNL;
    wrong.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    wrong.c_oflag |= OPOST;
    QVERIFY(pty.setAttributes(wrong));
    termios before{};
    QVERIFY(pty.attributes(&before));
    // What the terminal kept of it, so that each check below can fail. The Linux terminal driver
    // keeps a pseudo-terminal at 8 data bits without parity whatever is asked, so those two are
    // held on the in-memory line instead (test_unitport, test_connection).
    QCOMPARE(cfgetospeed(&before), speed_t(B19200));
    QVERIFY(before.c_cflag & CSTOPB);
    QVERIFY(before.c_cflag & CRTSCTS);
    QVERIFY(before.c_iflag & IXON);
    QVERIFY(before.c_lflag & ICANON);
    QVERIFY(before.c_oflag & OPOST);

    qputenv("OMBREL_COM1", pty.slavePath().toLocal8Bit());
    QCOMPARE(OpenUnitPort(0), 0);
    termios line{};
    QVERIFY(pty.attributes(&line));
    QCOMPARE(cfgetispeed(&line), speed_t(B9600));
    QCOMPARE(cfgetospeed(&line), speed_t(B9600));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & PARENB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
    QVERIFY(line.c_cflag & CREAD);
    QCOMPARE(line.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
    QCOMPARE(line.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t(0));
    QCOMPARE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));

    // And the bytes pass unchanged: a carriage return stays 13, 0xff stays 0xff.
    QVERIFY(pty.send(QByteArray("\r\xff\x11", 3)));
    QCOMPARE(nextByte(0), 13);
    QCOMPARE(SioGetc(0), 0xff);
    QCOMPARE(SioGetc(0), 0x11);
}

QTEST_GUILESS_MAIN(SioTest)
#include "test_sio.moc"
