/*
 * Clicks OK in the About window over in-memory serial lines and checks what becomes of the main
 * window and the port. The windows are handed the fixture's port and variables, so a test reads
 * the outcome of a reload from those two objects. With the main window still open nothing may be
 * reloaded or reopened; with it closed, a new one must appear behind its splash with the port back
 * on COM1.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/Form1.h"
#include "app/Form2.h"
#include "app/frmSplash.h"
#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "testing/MemorySerialDevice.h"
#include "unit/UnitPort.h"

// The About window's OK returns to the main window, loading it afresh when it was closed.
class TestForm2 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void okWithMainWindowOpenOnlyClosesAbout();
    void okWithMainWindowClosedLoadsItAgain();
    void showingWhileOpenBringsTheSameWindowForward();

private:
    // Loads the program's main window and dismisses its splash.
    Form1 *startMainWindow();

    UnitPort port;              // the program's port owner
    ConsoleVariables variables; // the main window's variables, which outlive it
};

void TestForm2::init()
{
    // One TestForm2 object serves all the test functions, so marks left by one test would
    // otherwise reach the next.
    variables = {};
}

void TestForm2::cleanup()
{
    delete Form2::instance();
    delete frmSplash::instance();
    delete Form1::instance();
    port.closeAllPorts();
}

Form1 *TestForm2::startMainWindow()
{
    Form1 *main = Form1::load({port, variables});
    frmSplash::instance()->dismiss();
    return main;
}

void TestForm2::okWithMainWindowOpenOnlyClosesAbout()
{
    MemoryPorts memory;
    QPointer<Form1> main = startMainWindow();
    // The splash may outlast dismiss() for a moment. Waiting for it to go means that a splash seen
    // after OK could only come from a second load.
    QTRY_VERIFY(!frmSplash::instance());
    const int opens = memory.line(0).opens;

    Form2::showWindow({port, variables});
    QPointer<Form2> about = Form2::instance();
    QTest::mouseClick(about->Command1, Qt::LeftButton);
    QTRY_VERIFY(!about);

    QCOMPARE(Form1::instance(), main.data());
    QVERIFY(main->isVisible());
    QVERIFY(!frmSplash::instance());
    QCOMPARE(memory.line(0).opens, opens);
    QVERIFY(memory.line(0).open);
}

void TestForm2::okWithMainWindowClosedLoadsItAgain()
{
    MemoryPorts memory;
    QPointer<Form1> main = startMainWindow();
    // The Ports window moved the unit to COM3; the exchanges left their marks.
    port.choose(3);
    QVERIFY(port.open().opened);
    // Non-zero values show which variables a load resets: 7, 67 and 12 must survive it, while
    // LastSpeed, AwaitingReply and TransferStep must return to zero or False16.
    variables = {7, 60, True16, 67, 12, 3};

    Form2::showWindow({port, variables});
    QPointer<Form2> about = Form2::instance();
    main->close();
    QTRY_VERIFY(!main);
    QVERIFY(!memory.line(2).open);
    QVERIFY(about->isVisible());

    QTest::mouseClick(about->Command1, Qt::LeftButton);
    QTRY_VERIFY(!about);

    Form1 *loaded = Form1::instance();
    QVERIFY(loaded);
    QVERIFY2(!loaded->isVisible(), "the main window waits behind the splash");
    QVERIFY(frmSplash::instance() && frmSplash::instance()->isVisible());
    QCOMPARE(port.PortIndex(), qint16(0));
    QCOMPARE(port.PortNumber(), qint16(1));
    QVERIFY(memory.line(0).open);
    QCOMPARE(memory.line(0).opens, 2);
    QCOMPARE(loaded->Status->text(), QStringLiteral("Port Open 1"));

    const ConsoleVariables &v = variables;
    QCOMPARE(v.SpeedReading, qint16(7));
    QCOMPARE(v.LastReply, qint16(67));
    QCOMPARE(v.ConnectAttempts, qint16(12));
    QCOMPARE(v.LastSpeed, qint16(0));
    QCOMPARE(v.AwaitingReply, False16);
    QCOMPARE(v.TransferStep, qint16(0));

    frmSplash::instance()->dismiss();
    QVERIFY(loaded->isVisible());
}

void TestForm2::showingWhileOpenBringsTheSameWindowForward()
{
    Form2::showWindow({port, variables});
    Form2 *about = Form2::instance();
    Form2::showWindow({port, variables});
    QCOMPARE(Form2::instance(), about);
    QVERIFY(about->isVisible());
    const QWidgetList windows = QApplication::topLevelWidgets();
    // An unchanged instance() alone would not reveal a second About window left among the
    // top-level widgets.
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return qobject_cast<Form2 *>(w); }),
             1);
}

QTEST_MAIN(TestForm2)
#include "test_form2.moc"
