// The main window and the splash: layout and start-up state, the status line for a port that
// opens and one that does not, closing, and how the splash is dismissed.

#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "app/Form1.h"
#include "app/frmSplash.h"
#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/PseudoTerminal.h"
#include "unit/UnitPort.h"
#include "widgets/LEDMeter.h"

// Drives the real main window and splash together. Each test, or each data row, loads a fresh
// Form1 through loadWithDevice(), which also records the splash that covers it; tests that need
// the window on screen dismiss the splash or show the form themselves. The port owner and the
// console variables belong to the test object and outlive every window, so init() resets the
// variables and cleanup() closes the windows, the ports and the environment variable. Without
// that, one row's state would leak into the next.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void windowAndMenus();
    void focusOrder();
    void reLockBoxShowsAFlagThatDidNotArrive();
    void statusForPortThatOpens();
    void statusForMissingDevice();
    void closingClosesThePortAndKeepsVariables();
    void splashWindow();
    void splashDismissal_data();
    void splashDismissal();

private:
    // The variable has to be set before the load, since loading already tries to open the port and
    // writes the outcome to the status line. A path that does not exist gives the failed start, a
    // pseudo-terminal's path the successful one.
    Form1 *loadWithDevice(const QByteArray &device)
    {
        qputenv("OMBREL_COM1", device);
        Form1 *form = Form1::load({port, variables});
        splash = frmSplash::instance();
        return form;
    }

    // Turns null once the splash is deleted, which lets cleanup() skip a dismissed splash and
    // splashDismissal() test for its end.
    QPointer<frmSplash> splash;
    UnitPort port;              // the program's port owner
    ConsoleVariables variables; // the main window's variables, which outlive it
};

// Qt Test uses one object for all tests, so values a test left in the variables are put back to
// their defaults here.
void MainWindowTest::init()
{
    variables = {};
}

// Runs after failed rows too, so it assumes neither that the form exists nor that the splash is
// still there. The windows go first and the ports they use after them.
void MainWindowTest::cleanup()
{
    if (Form1 *form = Form1::instance())
        form->close();
    if (splash)
        splash->close();
    QTest::qWait(0);
    // Carries out pending deleteLater() calls now, so that the next row does not find the old form
    // or splash still alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    port.closeAllPorts();
    qunsetenv("OMBREL_COM1");
}

// One row per control: its parent's object name, its place inside that parent in twips, its text
// and whether it starts enabled. "client" is the object name expected of the parent of whatever
// lies outside the three frames.
void MainWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twipsGeometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // Controls count as enabled unless a row says otherwise; just Command3, Command6 and Command4
    // start disabled.
    auto row = [](const char *name, const char *container, QRect twips, const char *text,
                  bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container) << twips
                            << QString::fromLatin1(text) << enabled;
    };
    row("Frame1", "client", {360, 120, 3015, 2775}, "Set Up Remote Unit");
    row("CalbNo", "Frame1", {240, 360, 855, 285}, "");
    row("Label1", "Frame1", {1245, 390, 1575, 255}, "Calibration Variable");
    row("LockDelay", "Frame1", {240, 720, 855, 285}, "");
    row("Label2", "Frame1", {1245, 735, 1695, 255}, "Lock Signal on Delay");
    row("LockSpeed", "Frame1", {240, 1080, 855, 285}, "");
    row("Label3", "Frame1", {1245, 1110, 1335, 255}, "Lock at Speed");
    row("Alarm1", "Frame1", {240, 1440, 855, 285}, "");
    row("Label4", "Frame1", {1245, 1485, 1695, 255}, "Overspeed Alarm 1");
    row("Alarm2", "Frame1", {240, 1800, 855, 285}, "");
    row("Label5", "Frame1", {1230, 1830, 1455, 255}, "Overspeed Alarm 2");
    row("LockStopGo", "Frame1", {240, 2280, 255, 255}, "Check1");
    row("Label6", "Frame1", {495, 2310, 1815, 255}, "Re Lock after Stop");
    row("Frame2", "client", {3600, 120, 2415, 2775}, "Info");
    row("Speeds", "Frame2", {120, 240, 2175, 615}, "0 mph");
    row("Label7", "Frame2", {120, 885, 2175, 255}, "Speed");
    row("LEDMeter1", "Frame2", {150, 1125, 2160, 360}, "");
    row("Frequency", "Frame2", {120, 1695, 2175, 615}, "0 Hz");
    row("Label8", "Frame2", {180, 2355, 2175, 255}, "OMBREL Frequency");
    row("Frame3", "client", {6240, 120, 2535, 2775}, "Control");
    // The leading spaces in some captions are part of the expected text, which is compared
    // exactly.
    row("Command1", "Frame3", {120, 240, 1095, 495}, " Set Up Remote");
    row("Command5", "Frame3", {1320, 240, 1095, 495}, "Get Speed");
    row("Command3", "Frame3", {120, 840, 1095, 495}, "      Get Parameters", false);
    row("Command6", "Frame3", {1320, 840, 1095, 495}, "Reset", false);
    row("Command4", "Frame3", {120, 1440, 1095, 495}, "     Send Parameters", false);
    // This text depends on controls() loading the window with a device that does not exist; with a
    // working one it would be "Port Open 1".
    row("Status", "client", {345, 3045, 3405, 300}, "Could not open Port 1");
    row("Label11", "client", {4035, 3045, 2055, 255}, "www.quorvale.example");
    // The clock line reaches to the Control frame's right edge, so that its text shows whole.
    row("RTC", "client", {6255, 3075, 2520, 195}, "");
}

// Loads a new window for each row, so what is checked is the start-up state, before any user
// action.
void MainWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twipsGeometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    Form1 *form = loadWithDevice("/nonexistent/ttyS0");
    auto *control = form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), container);
    // A pixel is 15 twips. Adding 0.5 before the conversion to int rounds to the nearest pixel
    // instead of cutting off. Frame1's 360, 120, 3015, 2775 becomes 24, 8, 201, 185.
    const QRect expected(twipsGeometry.x() / 15.0 + 0.5, twipsGeometry.y() / 15.0 + 0.5,
                         twipsGeometry.width() / 15.0 + 0.5, twipsGeometry.height() / 15.0 + 0.5);
    QCOMPARE(control->geometry(), expected);
    QCOMPARE(control->isEnabled(), enabled);

    // Stays empty for a control of none of the kinds below, which then matches a row with an empty
    // text.
    QString shown;
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        shown = edit->text();
    else if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *frame = qobject_cast<QGroupBox *>(control))
        shown = frame->title();
    QCOMPARE(shown, text);
    // Labels and group boxes are exempt because they carry a text of their own; edits, buttons and
    // the meter need an accessible name.
    QVERIFY2(!control->accessibleName().isEmpty() || qobject_cast<QLabel *>(control) ||
                 qobject_cast<QGroupBox *>(control),
             "a control a screen reader cannot name");
}

void MainWindowTest::windowAndMenus()
{
    Form1 *form = loadWithDevice("/nonexistent/ttyS0");
    QCOMPARE(form->windowTitle(), QStringLiteral("Kovanstrel 95+ Tarrowin Config"));
    // Has to be checked before the dismissal below, which brings the main window up.
    QVERIFY(!form->isVisible()); // hidden behind the splash
    QVERIFY(splash && splash->isVisible());
    splash->dismiss();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->centralWidget()->size(), QSize(601, 222)); // 9015 x 3330 twips
    // Measures the client area itself, so the title bar, the frame and the menu bar do not count
    // towards the position.
    QCOMPARE(form->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(125, 72)); // 1875, 1080

    QStringList menus;
    for (QAction *menu : form->menuBar()->actions()) {
        QStringList items;
        // Pairs each item's object name with its caption, as in "ComPorts=Com Ports", so a change
        // to either one fails. The ampersands that mark the access keys are dropped first.
        for (QAction *item : menu->menu()->actions())
            items << item->objectName() + '=' + item->text().remove('&');
        menus << menu->text().remove('&') + ": " + items.join(", ");
    }
    QCOMPARE(menus,
             (QStringList{"Options: ComPorts=Com Ports",
                          "Help: Contents=Contents, Supportonline=Support online, About=About"}));

    // The buddy link ties the label to its field.
    auto *buddy = form->Label1->buddy();
    QCOMPARE(buddy, form->CalbNo);
    QCOMPARE(form->CalbNo->accessibleName(), QStringLiteral("Calibration Variable"));
    QVERIFY(!form->LockStopGo->isChecked());
    QCOMPARE(form->LEDMeter1->level(), 0);
}

// A re-lock flag that did not arrive shows as neither ticked nor clear; the user's click sets it
// and the box has two states again.
void MainWindowTest::reLockBoxShowsAFlagThatDidNotArrive()
{
    Form1 *form = loadWithDevice("/nonexistent/ttyS0");
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCheckBox *box = form->LockStopGo;

    // Ticked first, so that reLockAfterStop() answering false below proves that an unknown flag
    // hides the earlier tick.
    form->setReLockAfterStop(true);
    form->showReLockAfterStopUnknown();
    QCOMPARE(box->checkState(), Qt::PartiallyChecked);
    QVERIFY(!form->reLockAfterStopKnown());
    QVERIFY(!form->reLockAfterStop());
    // Selecting the setting moves the focus to its box, even while its value is unknown.
    form->selectSetting(UnitProtocol::ReLockAfterStop);
    QCOMPARE(form->focusWidget(), box);

    QList<Qt::CheckState> clicked;
    // It takes three clicks to tell the two kinds of box apart. From partly checked, both go to
    // checked and then to unchecked; a box with three states would show partly checked again at
    // the third click, one with two shows checked.
    for (int click = 0; click < 3; ++click) {
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(form->reLockAfterStopKnown());
        clicked << box->checkState();
    }
    QCOMPARE(clicked, (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Checked}));
    QVERIFY(form->reLockAfterStop());

    form->showReLockAfterStopUnknown();
    // Setting the flag from code ends the unknown state just as a click does.
    form->setReLockAfterStop(false); // a download that brings the flag
    QCOMPARE(box->checkState(), Qt::Unchecked);
    QVERIFY(form->reLockAfterStopKnown());
}

void MainWindowTest::focusOrder()
{
    Form1 *form = loadWithDevice("/nonexistent/ttyS0");
    splash->dismiss();
    // Without an active window QApplication::focusWidget() is null, and the key clicks below would
    // have no target.
    QVERIFY(QTest::qWaitForWindowActive(form));
    QCOMPARE(QApplication::focusWidget(), form->CalbNo);

    // Disabled buttons are skipped; enable them all to walk the whole chain.
    for (QPushButton *button : {form->Command3, form->Command4, form->Command6})
        button->setEnabled(true);
    // The order starts after CalbNo, which has the focus at first, and ends with it, so the last
    // Tab also proves that the chain closes. Command3 and Command4 come before Command1.
    const QStringList expected = {"LockDelay",  "LockSpeed", "Alarm1",    "Alarm2",
                                  "LockStopGo", "Speeds",    "Frequency", "RTC",
                                  "LEDMeter1",  "Status",    "Command3",  "Command4",
                                  "Command1",   "Command5",  "Command6",  "CalbNo"};
    QStringList walked;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Each Tab goes to the widget that has the focus at that moment, so a wrong step shows up
        // in every later name too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, expected);
}

void MainWindowTest::statusForPortThatOpens()
{
    PseudoTerminal pty;
    // Another port is chosen beforehand, so the checks below show that loading the window goes
    // back to the first one.
    port.choose(8);
    Form1 *form = loadWithDevice(pty.slavePath().toLocal8Bit());
    QCOMPARE(form->Status->text(), QStringLiteral("Port Open 1"));
    // The index counts from 0 and the number from 1, so both name the same port; SioPutc() below
    // takes the index.
    QCOMPARE(port.PortIndex(), 0);
    QCOMPARE(port.PortNumber(), 1);
    QCOMPARE(SioPutc(0, '1'), 0); // the port is open and takes bytes
    // The byte coming out at the other end proves that the open port is this pseudo-terminal.
    QCOMPARE(pty.receive(1), QByteArray("1"));
}

void MainWindowTest::statusForMissingDevice()
{
    Form1 *form = loadWithDevice("/nonexistent/ttyUSB0");
    QCOMPARE(form->Status->text(), QStringLiteral("Could not open Port 1"));
    splash->dismiss();
    QVERIFY(form->isVisible());
    // A port that failed to open does not disable these two buttons.
    QVERIFY(form->Command1->isEnabled());
    QVERIFY(form->Command5->isEnabled());
}

void MainWindowTest::closingClosesThePortAndKeepsVariables()
{
    PseudoTerminal pty;
    Form1 *form = loadWithDevice(pty.slavePath().toLocal8Bit());
    splash->dismiss();
    // Values unlike the defaults, so that it shows which ones loading resets: TransferStep goes
    // from 3 to 0 and LastSpeed from 80 to 0, while ConnectAttempts and LastReply survive.
    variables.ConnectAttempts = 12;
    variables.LastReply = 67;
    variables.TransferStep = 3;
    variables.LastSpeed = 80;
    QPointer<Form1> closed = form;
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The form is deleted by closing, not merely hidden, so the old pointer must not be used until
    // it is assigned again.
    QVERIFY(!closed);
    QCOMPARE(SioPutc(0, '1'), SioPortNotOpen);

    // Loading it again runs the whole load sequence; the other variables keep their values.
    form = loadWithDevice(pty.slavePath().toLocal8Bit());
    QCOMPARE(form->Status->text(), QStringLiteral("Port Open 1"));
    QCOMPARE(variables.ConnectAttempts, 12);
    QCOMPARE(variables.LastReply, 67);
    QCOMPARE(variables.TransferStep, 0);
    QCOMPARE(variables.LastSpeed, 0);
    QCOMPARE(form->Command3->isEnabled(), false); // controls back at their initial state
}

// The splash: no title bar or frame, a fixed 7380 x 4245 twips client area (492 x 283 pixels),
// centred on the screen, in its blue.
void MainWindowTest::splashWindow()
{
    loadWithDevice("/nonexistent/ttyS0");
    QVERIFY(QTest::qWaitForWindowExposed(splash));

    QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!splash->windowFlags().testFlag(Qt::WindowTitleHint));
    // Frame margins belong to the native window, hence the wait for the splash to be exposed
    // first.
    QCOMPARE(splash->windowHandle()->frameMargins(), QMargins());
    QCOMPARE(splash->size(), QSize(492, 283));
    // Equal minimum and maximum sizes are what keeps the splash from being resized.
    QCOMPARE(splash->minimumSize(), QSize(492, 283));
    QCOMPARE(splash->maximumSize(), QSize(492, 283));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offCentre = splash->frameGeometry().center() - screen.center();
    // A pixel of tolerance each way, because QRect::center() works in whole pixels and an even
    // width such as 492 has no middle one.
    QVERIFY2(
        qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(QStringLiteral("%1,%2 off the centre").arg(offCentre.x()).arg(offCentre.y())));
    QCOMPARE(splash->palette().color(QPalette::Window), QColor(0, 0, 192));
}

// An action is a kind, a space and a target. Only the frame itself reacts to a click; the picture
// and the label on it do not pass one on. A modifier key alone does not count as a key press.
void MainWindowTest::splashDismissal_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("dismissed");

    QTest::newRow("click on the frame") << "click Frame1" << true;
    QTest::newRow("click on the picture") << "click Image1" << false;
    QTest::newRow("click on a label") << "click lblProductName" << false;
    QTest::newRow("character key") << "key x" << true;
    QTest::newRow("Enter") << "key Return" << true;
    QTest::newRow("Shift alone") << "key Shift" << false;
}

void MainWindowTest::splashDismissal()
{
    QFETCH(QString, action);
    QFETCH(bool, dismissed);

    Form1 *form = loadWithDevice("/nonexistent/ttyS0");
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    // Everything after the first space: "click Frame1" gives "Frame1" and "key x" gives "x".
    const QString target = action.section(' ', 1);
    if (action.startsWith("click")) {
        auto *widget = splash->findChild<QWidget *>(target);
        QVERIFY(widget);
        // Inside the frame, clear of the picture and the labels.
        const QPoint point = target == "Frame1" ? QPoint(5, 5) : widget->rect().center();
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
    } else if (target == "x") {
        QTest::keyClick(splash, Qt::Key_X);
    } else if (target == "Return") {
        QTest::keyClick(splash, Qt::Key_Return);
    } else {
        // Any key name other than x and Return ends up here as Shift, so a row with a new key
        // needs a branch of its own.
        QTest::keyClick(splash, Qt::Key_Shift);
    }
    // The splash pointer turns null only when the deferred deletion has run, so this has to come
    // before the checks.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One flag serves both checks: dismissing shows the main window and deletes the splash, and an
    // ignored action must do neither.
    QCOMPARE(form->isVisible(), dismissed);
    QCOMPARE(splash.isNull(), dismissed);
}

// Creates the QApplication, which widgets need, before the test object and its slots run.
QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
