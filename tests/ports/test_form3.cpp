#include <QApplication>
#include <QDeadlineTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ports/Form3.h"
#include "serial/PortNames.h"
#include "serial/Sio.h"
#include "serial/SystemPorts.h"
#include "support/PseudoTerminal.h"
#include "testing/MemorySerialDevice.h"
#include "unit/UnitPort.h"

// The Ports window: every change of the number closes the port selected so far and takes the
// new number; OK opens the port and reports the outcome.
// Whether another program holds the device's lock.
static bool lockedElsewhere(const QString &device)
{
    const int descriptor = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY);
    if (descriptor < 0)
        return false;
    const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return locked;
}

// The program's port owner, which the Ports window is given.
static UnitPort &port()
{
    // Built on the first call and kept until the program ends, so the chosen number passes from
    // test to test unless init() sets it back to 1.
    static UnitPort owner;
    return owner;
}

class TestForm3 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void typedNumberSelectsPort_data();
    void typedNumberSelectsPort();
    void okDiscardsBytesThatArrivedBeforeIt();
    void loadingAfresh_data();
    void loadingAfresh();
    void loadingAfterANumberThatCannotBeAPortOpensTheNumberShown();
    void showingWhileOpenBringsTheSameWindowForward();
    void tooltipNamesTheChosenPortsDevice();
    void outcomeTipSaysWhatStandsInTheWay_data();
    void outcomeTipSaysWhatStandsInTheWay();
    void outcomeTooltipSaysWhyThePortWouldNotOpen_data();
    void outcomeTooltipSaysWhyThePortWouldNotOpen();

private:
    // Types into the number field as a user would, after selecting its whole text;
    // '\b' is the Backspace key.
    static void typeOverNumber(const QString &keys);
    void pointPortAt(qint16 portNumber, const QString &path);

    // Names of the environment variables a test has set, kept so that cleanup() can unset them
    // even when the test stopped at a failed check.
    QList<QByteArray> m_variablesSet;
};

void TestForm3::init()
{
    // As the main window's load leaves them.
    port().choose(1);
}

void TestForm3::cleanup()
{
    delete Form3::instance();
    SioCloseAll();
    for (const QByteArray &name : std::as_const(m_variablesSet))
        qunsetenv(name.constData());
    m_variablesSet.clear();
}

// Keys go in one at a time, so the field reports a change for each character that alters the text.
// The first key replaces the selection: "3" over "1" is a single change, whereas "\b12" passes
// through an empty field, "1" and "12", which gives the numbers 0, 1 and 12.
void TestForm3::typeOverNumber(const QString &keys)
{
    QLineEdit *box = Form3::instance()->Text1;
    box->selectAll();
    for (const QChar key : keys) {
        if (key == u'\b')
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, QString(key));
    }
}

void TestForm3::pointPortAt(qint16 portNumber, const QString &path)
{
    // portVariableName counts from 0, so port 5 asks for index 4 and gets OMBREL_COM5.
    const QByteArray name = portVariableName(portNumber - 1).toLatin1();
    qputenv(name.constData(), path.toLocal8Bit());
    m_variablesSet << name;
}

void TestForm3::typedNumberSelectsPort_data()
{
    // The second column lists the owner's port number after each text change, not just the final
    // one; the last two are the outcome texts with and without a device behind the port.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<int>>("numberAfterEachChange");
    QTest::addColumn<QString>("okWithDevice");
    QTest::addColumn<QString>("okWithoutDevice");

    QTest::newRow("3 replaces 1") << "3" << QList<int>{3} << "Port Open 3"
                                  << "Could not open Port 3";
    QTest::newRow("12 typed into an empty box") << "\b12" << QList<int>{0, 1, 12} << "Port Open 12"
                                                << "Could not open Port 12";
    QTest::newRow("empty box") << "\b" << QList<int>{0} << "Could not open Port 0"
                               << "Could not open Port 0";
    // The steps are "2", "2." and "2.5", and the half goes to the even neighbour 2. In the next
    // row 3.5 goes up to 4, so plain truncation would fail there.
    QTest::newRow("2.5 rounds to even") << "2.5" << QList<int>{2, 2, 2} << "Port Open 2"
                                        << "Could not open Port 2";
    QTest::newRow("3.5 rounds to even") << "3.5" << QList<int>{3, 3, 4} << "Port Open 4"
                                        << "Could not open Port 4";
    QTest::newRow("4abc") << "4abc" << QList<int>{4, 4, 4, 4} << "Port Open 4"
                          << "Could not open Port 4";
    QTest::newRow("-2") << "-2" << QList<int>{0, -2} << "Could not open Port -2"
                        << "Could not open Port -2";
    // The port index is the number less one, so -32767 gives -32768, the smallest value a qint16
    // holds. A lone "-" counts as 0.
    QTest::newRow("-32767 is the lowest number taken")
        << "-32767" << QList<int>{0, -3, -32, -327, -3276, -32767} << "Could not open Port -32767"
        << "Could not open Port -32767";
    // A number that cannot be a port keeps the last number but opens nothing, not even the
    // port that number names, and the outcome shows the number as typed.
    QTest::newRow("-32768 keeps the last number")
        << "-32768" << QList<int>{0, -3, -32, -327, -3276, -3276} << "Could not open Port -32768"
        << "Could not open Port -32768";
    // The fifth 9 makes 99999, above the qint16 limit of 32767, so 9999 stays for the remaining
    // keys.
    QTest::newRow("99999999 keeps the last number")
        << "99999999" << QList<int>{9, 99, 999, 9999, 9999, 9999, 9999, 9999}
        << "Could not open Port 99999999"
        << "Could not open Port 99999999";
    QTest::newRow("70000 opens nothing")
        << "70000" << QList<int>{7, 70, 700, 7000, 7000} << "Could not open Port 70000"
        << "Could not open Port 70000";
    // "2" and "2e" both select COM2, and the full text is too large to replace it. The test then
    // puts a working device behind COM2, so an OK that fell back on the kept number would be
    // caught.
    QTest::newRow("2e9 opens nothing, not COM2")
        << "2e9" << QList<int>{2, 2, 2} << "Could not open Port 2000000000"
        << "Could not open Port 2000000000";
}

// Runs in two stages. The inner block follows the typing on in-memory lines and closes them while
// MemoryPorts still exists; after it, OK is pressed once with a working pseudo-terminal behind the
// number and once with a path that does not exist.
void TestForm3::typedNumberSelectsPort()
{
    QFETCH(QString, keys);
    QFETCH(QList<int>, numberAfterEachChange);
    QFETCH(QString, okWithDevice);
    QFETCH(QString, okWithoutDevice);

    {
        MemoryPorts memory;
        std::set<qint16> opened;
        auto openSelectedPort = [&] {
            if (port().open().opened)
                opened.insert(port().PortIndex());
        };
        openSelectedPort(); // COM1, as the main window opened it
        Form3::showWindow(port());
        Form3 *form = Form3::instance();

        // After each change: the number taken, and whether every port opened so far is closed.
        // Then the newly selected port is opened, so that the next change has one to close.
        QList<int> numbers;
        QList<bool> allClosed;
        // Qt calls slots in the order they were connected, so connecting after the window is shown
        // lets this one see the port once the form has handled the change. The lines are checked
        // before openSelectedPort() runs, or the newly opened port would count as one left open.
        const auto watch = connect(form->Text1, &QLineEdit::textChanged, form, [&] {
            numbers << port().PortNumber();
            bool closed = true;
            for (const qint16 index : opened)
                closed = closed && !memory.line(index).open;
            allClosed << closed;
            QCOMPARE(port().PortIndex(), port().PortNumber() - 1);
            openSelectedPort();
        });

        typeOverNumber(keys);
        QCOMPARE(numbers, numberAfterEachChange);
        // The form outlives this block, and the slot refers to the block's local variables, so it
        // must be disconnected before they go.
        disconnect(watch);
        QCOMPARE(allClosed, QList<bool>(numbers.size(), true));
        SioCloseAll();
    }

    Form3 *form = Form3::instance();
    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    if (port().PortNumber() >= 1)
        pointPortAt(port().PortNumber(), unit.slavePath());
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCOMPARE(form->Text2->text(), okWithDevice);
    QCOMPARE(port().isOpen(), okWithDevice.startsWith(QStringLiteral("Port Open")));
    if (port().isOpen()) {
        // The byte has to come out at the pseudo-terminal, which proves that the open port is the
        // device the variable names.
        QCOMPARE(SioPutc(port().PortIndex(), 'A'), qint32(SioOk));
        QCOMPARE(unit.receive(1), QByteArray("A"));
    }

    if (port().PortNumber() >= 1)
        pointPortAt(port().PortNumber(), QStringLiteral("/nonexistent/ombrel-test-port"));
    // The port may still be open from the first OK. The second must look the device up again and
    // report the failure, not the port it already held.
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QCOMPARE(form->Text2->text(), okWithoutDevice);
}

void TestForm3::okDiscardsBytesThatArrivedBeforeIt()
{
    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    pointPortAt(3, unit.slavePath());
    Form3::showWindow(port());
    typeOverNumber(QStringLiteral("3"));
    QVERIFY(unit.send("xyz"));

    QTest::mouseClick(Form3::instance()->Command1, Qt::LeftButton);
    QCOMPARE(Form3::instance()->Text2->text(), QStringLiteral("Port Open 3"));
    // Leaves time for stray bytes to turn up; without the pause, SioNoData could merely mean that
    // "xyz" was still on its way. The "k" sent next shows that the port does receive.
    QTest::qWait(50);
    QCOMPARE(SioGetc(port().PortIndex()), qint32(SioNoData));
    QVERIFY(unit.send("k"));
    // SioGetc takes the byte, so it is called once per wait rather than through QTRY_*.
    qint32 received = SioNoData;
    for (QDeadlineTimer deadline(2000); received == SioNoData && !deadline.hasExpired();) {
        QTest::qWait(5);
        received = SioGetc(port().PortIndex());
    }
    QCOMPARE(received, qint32('k'));
}

void TestForm3::loadingAfresh_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("openAfterLoad");

    // Showing the number chosen so far is no change of it: a look closes nothing.
    QTest::newRow("port 3 stays open") << "3" << true;
    QTest::newRow("port 1 stays open") << "1" << true;
}

void TestForm3::loadingAfresh()
{
    QFETCH(QString, chosen);
    QFETCH(bool, openAfterLoad);
    const qint16 index = static_cast<qint16>(chosen.toShort() - 1);

    MemoryPorts memory;
    QVERIFY(port().open().opened);
    Form3::showWindow(port());
    typeOverNumber(chosen);
    QTest::mouseClick(Form3::instance()->Command1, Qt::LeftButton);
    QVERIFY(memory.line(index).open);

    Form3::instance()->close();
    QTRY_VERIFY(!Form3::instance());
    QVERIFY2(memory.line(index).open, "closing the window leaves the port open");

    QSignalSpy portChanges(&port(), &UnitPort::changed);
    Form3::showWindow(port());
    QCOMPARE(Form3::instance()->Text1->text(), chosen);
    QCOMPARE(Form3::instance()->Text2->text(), QString());
    QCOMPARE(memory.line(index).open, openAfterLoad);
    QCOMPARE(port().PortIndex(), index);
    QCOMPARE(portChanges.count(), 0);

    // What the user types afterwards still closes the port at once.
    typeOverNumber(QStringLiteral("7"));
    QVERIFY(!memory.line(index).open);
    QCOMPARE(port().PortNumber(), qint16(7));
}

// A text that could not be a port number left the port closed and the last number in place; the
// window opened again shows that number, and OK opens it.
void TestForm3::loadingAfterANumberThatCannotBeAPortOpensTheNumberShown()
{
    MemoryPorts memory;
    Form3::showWindow(port());
    typeOverNumber(QStringLiteral("1e9"));
    QTest::mouseClick(Form3::instance()->Command1, Qt::LeftButton);
    QCOMPARE(Form3::instance()->Text2->text(), QStringLiteral("Could not open Port 1000000000"));
    QVERIFY(!memory.line(0).open);
    Form3::instance()->close();
    QTRY_VERIFY(!Form3::instance());

    Form3::showWindow(port());
    QCOMPARE(Form3::instance()->Text1->text(), QStringLiteral("1"));
    QTest::mouseClick(Form3::instance()->Command1, Qt::LeftButton);
    QCOMPARE(Form3::instance()->Text2->text(), QStringLiteral("Port Open 1"));
    QVERIFY(memory.line(0).open);
}

void TestForm3::showingWhileOpenBringsTheSameWindowForward()
{
    Form3::showWindow(port());
    Form3 *form = Form3::instance();
    QCOMPARE(form->focusWidget(), form->Command1);
    typeOverNumber(QStringLiteral("5"));

    Form3::showWindow(port());
    QCOMPARE(Form3::instance(), form);
    QVERIFY(form->isVisible());
    // The typed 5 is still there, so the second showWindow() did not load the window afresh.
    QCOMPARE(form->Text1->text(), QStringLiteral("5"));
    QCOMPARE(port().PortNumber(), qint16(5));
}

void TestForm3::tooltipNamesTheChosenPortsDevice()
{
    pointPortAt(5, QStringLiteral("/dev/ttyUSB7"));
    Form3::showWindow(port());
    QLineEdit *box = Form3::instance()->Text1;
    typeOverNumber(QStringLiteral("5"));

    QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    // sendEvent returns only after the field has handled the request, so the tooltip can be read
    // at once without a real hover.
    QApplication::sendEvent(box, &request);
    QVERIFY2(
        box->toolTip().startsWith(QStringLiteral("COM5 is /dev/ttyUSB7 (set by OMBREL_COM5).")),
        qPrintable(box->toolTip()));
}

void TestForm3::outcomeTipSaysWhatStandsInTheWay_data()
{
    QTest::addColumn<bool>("locked"); // a pseudo-terminal flock holds locked, else a missing device
    // The lines of the tip: why it would not open, then what is wrong, then which device COM3 is.
    // <dev> is the device, <pid> the holder's process id.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("problem");

    QTest::newRow("no such device")
        << false << "Nothing at <dev>: is the cable or its adapter plugged in?"
        << "COM3 is <dev>, and there is no such device. Plug in the cable or its USB adapter, or "
           "choose the COM number it has: ombrel-cli ports lists them.";
    QTest::newRow("another program has it")
        << true << "No access to <dev>: in use by flock (process <pid>)"
        << "flock (process <pid>) has <dev> open. Close that program, or end it with kill <pid>: "
           "two programs on one line take each other's bytes.";
}

// After OK fails, the outcome line's tooltip says what the doctor finds, between why the port
// would not open and which device the number means; the outcome's text stays what it is.
void TestForm3::outcomeTipSaysWhatStandsInTheWay()
{
    QFETCH(bool, locked);
    QFETCH(QString, reason);
    QFETCH(QString, problem);
    PseudoTerminal line;
    QProcess holder;
    QString device = QStringLiteral("/nonexistent/ombrel-test-port");
    if (locked) {
        QVERIFY(line.isValid());
        device = line.slavePath();
        // --close: the lock stays with flock alone, not with the command it runs.
        holder.start(QStringLiteral("flock"), {QStringLiteral("--close"), device,
                                               QStringLiteral("sleep"), QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY(lockedElsewhere(device));
    }
    pointPortAt(3, device);
    Form3::showWindow(port());
    typeOverNumber(QStringLiteral("3"));
    QTest::mouseClick(Form3::instance()->Command1, Qt::LeftButton);
    const QString tip = Form3::instance()->Text2->toolTip();
    const qint64 holderId = holder.processId();
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(Form3::instance()->Text2->text(), QStringLiteral("Could not open Port 3"));
    for (QString *text : {&reason, &problem})
        text->replace(QStringLiteral("<dev>"), device)
            .replace(QStringLiteral("<pid>"), QString::number(holderId));
    const QStringList lines = tip.split(u'\n');
    QVERIFY2(lines.size() >= 3, qPrintable(tip));
    QCOMPARE(lines[0], reason);
    QCOMPARE(lines[1], problem);
    QVERIFY2(lines.constLast().startsWith(QStringLiteral("COM3 is %1").arg(device)),
             qPrintable(tip));
}

void TestForm3::outcomeTooltipSaysWhyThePortWouldNotOpen_data()
{
    QTest::addColumn<QString>("device"); // what OMBREL_COM5 names
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("tooltip"); // %1: the device

    const QString others = QStringLiteral("The system lists no other serial port.");
    QTest::newRow("opens") << "pty"
                           << "5"
                           << "Port Open 5" << QString();
    QTest::newRow("nothing there")
        << "/nonexistent/ombrel-test-port"
        << "5"
        << "Could not open Port 5"
        << "Nothing at %1: is the cable or its adapter plugged in?\nCOM5 is %1, and there is no "
           "such device. Plug in the cable or its USB adapter, or choose the COM number it has: "
           "ombrel-cli ports lists them.\nCOM5 is %1, set by OMBREL_COM5. " +
               others;
    QTest::newRow("not a serial port")
        << "file"
        << "5"
        << "Could not open Port 5"
        << "%1 is not a serial port\nCOM5 is %1, set by OMBREL_COM5. " + others;
    // The other holder is a second port of this program on the same device, which the system's
    // list leaves out but the variable names.
    QTest::newRow("in use") << "pty in use"
                            << "5"
                            << "Could not open Port 5"
                            << "No access to %1: in use by test_form3 (process " +
                                   QString::number(QCoreApplication::applicationPid()) +
                                   ")\nCOM5 is %1, set by OMBREL_COM5. COM6 is %1, set by "
                                   "OMBREL_COM6: choose it in Options, Com Ports.";
    QTest::newRow("not a COM port number")
        << "pty"
        << "1e9"
        << "Could not open Port 1000000000"
        << "1000000000 is not a COM port number: ports are numbered 1 to 256";
}

// The outcome's text is fixed; its tooltip says why the port would not open, what the doctor
// finds wrong, then which device the number means and what else the system lists.
void TestForm3::outcomeTooltipSaysWhyThePortWouldNotOpen()
{
    QFETCH(QString, device);
    QFETCH(QString, typed);
    QFETCH(QString, outcome);
    QFETCH(QString, tooltip);

    setSystemSerialPortsSource([] { return QList<SerialPortEntry>(); });
    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    QTemporaryFile file;
    QVERIFY(file.open());
    QString path = device;
    if (device.startsWith(u"pty"))
        path = unit.slavePath();
    else if (device == u"file")
        path = file.fileName();
    pointPortAt(5, path);
    // Another port of this program, led to the same device, holds it.
    UnitPort holder;
    if (device == u"pty in use") {
        pointPortAt(6, path);
        holder.choose(6);
        QVERIFY(holder.open().opened);
    }

    Form3::showWindow(port());
    Form3 *form = Form3::instance();
    typeOverNumber(typed);
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    resetSystemSerialPortsSource();
    QCOMPARE(form->Text2->text(), outcome);
    QCOMPARE(form->Text2->toolTip(), tooltip.arg(path));
}

QTEST_MAIN(TestForm3)
#include "test_form3.moc"
