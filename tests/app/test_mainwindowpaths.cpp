// The main window on a fitter's ordinary paths: the clock line shows its whole text in the
// user's locale, the status line's tooltip names the ports and what stands in the way when the
// unit could not be reached, and the setting fields take no edits while an upload runs.

#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "app/Form1.h"
#include "app/frmSplash.h"
#include "console/StatusText.h"
#include "console/UnitConsole.h"
#include "serial/SystemPorts.h"
#include "support/PseudoTerminal.h"
#include "unit/UnitPort.h"

class MainWindowPathsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void clockLineShowsItsWholeText_data();
    void clockLineShowsItsWholeText();
    void statusTipNamesThePortsWhenThePortWouldNotOpen();
    void statusTipNamesThePortsWhenTheSetUpGaveUp();
    void statusTipSaysWhatStandsInTheWay_data();
    void statusTipSaysWhatStandsInTheWay();
    void settingFieldsTakeNoEditsDuringAnUpload_data();
    void settingFieldsTakeNoEditsDuringAnUpload();

private:
    Form1 *load()
    {
        Form1 *form = Form1::load({port, variables});
        splash = frmSplash::instance();
        return form;
    }

    const QLocale initialLocale;
    QPointer<frmSplash> splash;
    UnitPort port;
    ConsoleVariables variables;
};

void MainWindowPathsTest::cleanup()
{
    if (Form1 *form = Form1::instance())
        form->close();
    if (splash)
        splash->close();
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    port.closeAllPorts();
    qunsetenv("OMBREL_COM1");
    resetSystemSerialPortsSource();
    QLocale::setDefault(initialLocale);
}

void MainWindowPathsTest::clockLineShowsItsWholeText_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *name : {"en_US", "en_GB", "de_DE", "fi_FI", "zh_CN"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Each clock text, put in the box with the cursor at its end, shows from its first character:
// the box did not have to scroll. The box keeps its place and height, reaches at least to the
// Control frame's right edge and stays inside the window.
void MainWindowPathsTest::clockLineShowsItsWholeText()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    qputenv("OMBREL_COM1", "/nonexistent/ttyS0");
    Form1 *form = load();
    splash->dismiss();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QLineEdit *clock = form->RTC;

    QCOMPARE(clock->pos(), QPoint(417, 205)); // 6255, 3075 twips
    QCOMPARE(clock->height(), 13);            // 195 twips
    const QList<QDateTime> moments{QDateTime(QDate(2027, 1, 3), QTime(23, 7, 20)),
                                   QDateTime(QDate(2027, 12, 28), QTime(10, 58, 58)),
                                   QDateTime(QDate(2027, 11, 30), QTime(22, 59, 59)),
                                   QDateTime::currentDateTime()};
    for (const QDateTime &moment : moments) {
        const QString text = clockText(moment);
        form->showClock(text);
        clock->setCursorPosition(int(text.size()));
        clock->grab(); // lays the text out as a paint would
        QVERIFY2(
            clock->cursorPositionAt(QPoint(0, clock->height() / 2)) == 0,
            qPrintable(
                QStringLiteral("\"%1\" does not fit %2 pixels").arg(text).arg(clock->width())));
        // A line edit keeps two pixels free on either side of its text and one for the cursor.
        QVERIFY2(clock->fontMetrics().horizontalAdvance(text) + 1 <=
                     clock->contentsRect().width() - 4,
                 qPrintable(text));
    }
    const int frameRight = form->Frame3->geometry().right();
    QVERIFY2(clock->geometry().right() >= frameRight,
             qPrintable(QStringLiteral("right edge %1").arg(clock->geometry().right())));
    QVERIFY(clock->geometry().right() < form->centralWidget()->width());
}

void MainWindowPathsTest::statusTipNamesThePortsWhenThePortWouldNotOpen()
{
    setSystemSerialPortsSource([] {
        return QList<SerialPortEntry>{
            {"/nonexistent/ttyUSB0", "FT232R USB UART", true, "usb-FTDI_FT232R"},
            {"/nonexistent/ttyS0", "", false, ""}};
    });
    Form1 *form = load();
    QCOMPARE(form->Status->text(), QStringLiteral("Could not open Port 1"));
    const QString tip = form->Status->toolTip();
    QVERIFY2(tip.endsWith(QStringLiteral("\nCOM1 is /nonexistent/ttyS0, an on-board port. COM2 is "
                                         "/nonexistent/ttyUSB0, FT232R USB UART: choose it in "
                                         "Options, Com Ports.")),
             qPrintable(tip));
    QVERIFY2(tip.section(u'\n', 0, 0).contains(QStringLiteral("/nonexistent/ttyS0")),
             qPrintable(tip)); // why it would not open comes first
}

void MainWindowPathsTest::statusTipNamesThePortsWhenTheSetUpGaveUp()
{
    PseudoTerminal unit; // a line on which nothing answers
    QVERIFY(unit.isValid());
    setSystemSerialPortsSource([] {
        return QList<SerialPortEntry>{{"/nonexistent/ttyUSB0", "", true, "usb-A"}};
    });
    qputenv("OMBREL_COM1", unit.slavePath().toLocal8Bit());
    Form1 *form = load();
    QCOMPARE(form->Status->text(), QStringLiteral("Port Open 1"));
    QCOMPARE(form->Status->toolTip(), QString());

    form->console().Command1_Click();
    for (int tick = 0; tick < 2 * UnitConsole::MaxConnectAttempts - 1; ++tick)
        form->console().Timer2_Timer();
    QCOMPARE(form->Status->text(), QStringLiteral("Error connecting did you cycle power?"));
    QCOMPARE(form->Status->toolTip(),
             QStringLiteral("COM1 is %1, set by OMBREL_COM1 in place of /nonexistent/ttyUSB0. "
                            "The system lists no other serial port.")
                 .arg(unit.slavePath()));
    QVERIFY(form->Command5->isEnabled());
    QVERIFY(!form->Speeds->isHidden());

    form->console().Command5_Click(); // the next text has no tip of its own
    QCOMPARE(form->Status->text(), QStringLiteral("Receiving speed data 0"));
    QCOMPARE(form->Status->toolTip(), QString());
}

void MainWindowPathsTest::statusTipSaysWhatStandsInTheWay_data()
{
    QTest::addColumn<bool>("heldOpen"); // a pseudo-terminal sleep holds, else a missing device
    QTest::addColumn<QString>("status");
    // The line that tells what is wrong; <dev> is the device, <pid> the holder's process id.
    QTest::addColumn<QString>("problem");

    QTest::newRow("the port would not open")
        << false << "Could not open Port 1"
        << "COM1 is <dev>, and there is no such device. Plug in the cable or its USB adapter, or "
           "choose the COM number it has: ombrel-cli ports lists them.";
    QTest::newRow("the set-up gave up")
        << true << "Error connecting did you cycle power?"
        << "sleep (process <pid>) has <dev> open. Close that program, or end it with kill <pid>: "
           "two programs on one line take each other's bytes.";
}

// The tooltip tells what is wrong with the port after why it would not open, and before which
// device the number means; the status line's text stays what it is.
void MainWindowPathsTest::statusTipSaysWhatStandsInTheWay()
{
    QFETCH(bool, heldOpen);
    QFETCH(QString, status);
    QFETCH(QString, problem);
    PseudoTerminal unit; // a line on which nothing answers
    QProcess holder;
    QString device = QStringLiteral("/nonexistent/ttyUSB0");
    if (heldOpen) {
        QVERIFY(unit.isValid());
        device = unit.slavePath();
        holder.setStandardInputFile(device);
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
    }
    setSystemSerialPortsSource([] { return QList<SerialPortEntry>(); });
    qputenv("OMBREL_COM1", device.toLocal8Bit());
    Form1 *form = load();
    if (heldOpen) {
        form->console().Command1_Click();
        for (int tick = 0; tick < 2 * UnitConsole::MaxConnectAttempts - 1; ++tick)
            form->console().Timer2_Timer();
    }
    const QString tip = form->Status->toolTip();
    const qint64 holderId = holder.processId();
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(form->Status->text(), status);
    problem.replace(QStringLiteral("<dev>"), device)
        .replace(QStringLiteral("<pid>"), QString::number(holderId));
    QStringList lines = tip.split(u'\n');
    QVERIFY2(lines.size() >= 2, qPrintable(tip));
    QVERIFY2(
        lines.takeLast().startsWith(QStringLiteral("COM1 is %1, set by OMBREL_COM1").arg(device)),
        qPrintable(tip));
    if (!heldOpen) // why it would not open
        QVERIFY2(lines.takeFirst().startsWith(QStringLiteral("Nothing at ") + device),
                 qPrintable(tip));
    QVERIFY2(!lines.isEmpty() && lines.constFirst() == problem, qPrintable(tip));
}

void MainWindowPathsTest::settingFieldsTakeNoEditsDuringAnUpload_data()
{
    QTest::addColumn<ConsoleMode>("mode");
    QTest::addColumn<bool>("editable");
    QTest::newRow("start-up") << ConsoleMode::Idle << true;
    QTest::newRow("setting up") << ConsoleMode::SettingUp << true;
    QTest::newRow("connected") << ConsoleMode::Connected << true;
    QTest::newRow("downloading") << ConsoleMode::Downloading << true;
    QTest::newRow("uploading") << ConsoleMode::Uploading << false;
}

void MainWindowPathsTest::settingFieldsTakeNoEditsDuringAnUpload()
{
    QFETCH(ConsoleMode, mode);
    QFETCH(bool, editable);
    qputenv("OMBREL_COM1", "/nonexistent/ttyS0");
    Form1 *form = load();
    splash->dismiss();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    form->applyControlStates(controlStatesFor(ConsoleMode::Uploading));
    form->applyControlStates(controlStatesFor(mode));
    for (QLineEdit *field :
         {form->CalbNo, form->LockDelay, form->LockSpeed, form->Alarm1, form->Alarm2}) {
        field->setText(QStringLiteral("12"));
        field->setFocus();
        field->end(false);
        QTest::keyClick(field, Qt::Key_3);
        QCOMPARE(field->text(), editable ? QStringLiteral("123") : QStringLiteral("12"));
    }
    form->setReLockAfterStop(false);
    QTest::mouseClick(form->LockStopGo, Qt::LeftButton);
    QCOMPARE(form->LockStopGo->isChecked(), editable);
}

QTEST_MAIN(MainWindowPathsTest)
#include "test_mainwindowpaths.moc"
