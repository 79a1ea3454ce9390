// The main window's wiring, in the process: its Help menu and address label open the help window
// on the right address, the transfers stop the speed ticks and empty the clock line, the commands
// that start talking to the unit reopen a lost port, the speed displays show and hide together,
// and message boxes carry the program's name. The test runs beside the help window's program, as
// the program does; that program shows the window in a process of its own, so the test reads the
// window through the remote control it has in a build with the test hooks.

#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "app/Form1.h"
#include "app/frmSplash.h"
#include "common/BuiltInSettings.h"
#include "console/ControlStates.h"
#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "serial/SystemPorts.h"
#include "support/HelpProcessId.h"
#include "support/PseudoTerminal.h"
#include "unit/UnitPort.h"
#include "widgets/LEDMeter.h"

namespace {

QWidget *topLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The help window's program answers its remote control under this name, with "-help" after it.
const QString HookName =
    QStringLiteral("ombrel-wiring-test-%1").arg(QCoreApplication::applicationPid());

// The help window's answer to a remote control command; empty when no help window answers.
QString askHelp(const QString &line)
{
    QLocalSocket socket;
    socket.connectToServer(HookName + QStringLiteral("-help"));
    if (!socket.waitForConnected(500))
        return QString();
    socket.write(line.toUtf8() + '\n');
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(5000))
            return QString();
    }
    return QString::fromUtf8(socket.readLine()).trimmed();
}

// The help window's address box once the window is up: its text and its list.
struct AddressBox
{
    QString text;
    QStringList items;
};
std::optional<AddressBox> helpAddressBox()
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // The text browser's window, loaded into the program.
        if (QWidget *window = topLevel(QStringLiteral("frmBrowser"))) {
            if (auto *box = window->findChild<QComboBox *>(QStringLiteral("cboAddress"))) {
                AddressBox shown{box->currentText(), {}};
                for (int i = 0; i < box->count(); ++i)
                    shown.items << box->itemText(i);
                return shown;
            }
        }
        const QString text = askHelp(QStringLiteral("text frmBrowser.cboAddress"));
        if (!text.isEmpty() && !text.startsWith(u"error")) {
            const QString items = askHelp(QStringLiteral("items frmBrowser.cboAddress"));
            return AddressBox{text, items.split(u'\t', Qt::SkipEmptyParts)};
        }
        QTest::qWait(20);
    }
    return std::nullopt;
}

// Closed and its program gone, so that the next showing opens it afresh.
void closeHelpWindow()
{
    QPointer<QWidget> window = topLevel(QStringLiteral("frmBrowser"));
    if (window) {
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 5000);
        return;
    }
    if (askHelp(QStringLiteral("close frmBrowser")).isEmpty())
        return;
    // Its program ended and seen to end by the launcher, which reaps it.
    const qint64 help = helpProcessOf(QCoreApplication::applicationPid());
    QTRY_VERIFY_WITH_TIMEOUT(help == 0 || processGone(help), 10000);
}

} // namespace

Q_DECLARE_METATYPE(ConsoleMode)

class MainWindowWiringTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addressLabelOpensTheExperiencesPage();
    void supportOnlineOpensTheSupportHome();
    void addressLabelOpensTheAddressLastSet_data();
    void addressLabelOpensTheAddressLastSet();
    void transfersStopSpeedTicksAndEmptyTheClock_data();
    void transfersStopSpeedTicksAndEmptyTheClock();
    void commandsReopenALostPort_data();
    void commandsReopenALostPort();
    void speedDisplaysShowAndHideTogether_data();
    void speedDisplaysShowAndHideTogether();
    void messageBoxesCarryTheProgramsName();

private:
    Form1 *load(const QString &device)
    {
        qputenv("OMBREL_COM1", device.toLocal8Bit());
        Form1 *form = Form1::load({port, variables});
        if (frmSplash *splash = frmSplash::instance())
            splash->close();
        form->show();
        return form;
    }
    template <typename T> T *control(Form1 *form, const char *name)
    {
        return form->findChild<T *>(QLatin1String(name));
    }
    QString text(Form1 *form, const char *name) { return control<QLineEdit>(form, name)->text(); }
    // Set Up Remote with the unit on the pseudo-terminal answering the first poll.
    bool connect(Form1 *form, PseudoTerminal &unit)
    {
        control<QPushButton>(form, "Command1")->click();
        if (unit.receive(1) != QByteArray(1, char(0x31)))
            return false;
        unit.send(QByteArray(1, char(0x43)));
        QDeadlineTimer deadline(3000);
        while (text(form, "Status") != QLatin1String("Connected ") && !deadline.hasExpired())
            QTest::qWait(20);
        return text(form, "Status") == QLatin1String("Connected ");
    }

    UnitPort port;              // the program's port owner
    ConsoleVariables variables; // the main window's variables, which outlive it
};

void MainWindowWiringTest::initTestCase()
{
    qputenv("OMBREL_TEST_HOOK", HookName.toLocal8Bit());
}

void MainWindowWiringTest::init()
{
#if defined(OMBREL_HELP_PROGRAM) && !defined(OMBREL_TEST_HOOKS)
    static const QStringList OpenHelp = {"addressLabelOpensTheExperiencesPage",
                                         "supportOnlineOpensTheSupportHome",
                                         "addressLabelOpensTheAddressLastSet"};
    if (OpenHelp.contains(QTest::currentTestFunction()))
        QSKIP("the help window is read through its remote control: configure with "
              "-DOMBREL_TEST_HOOKS=ON");
#endif
    variables = {};
    // As at program start: no Help menu item chosen yet.
    HelpAddress().clear();
}

void MainWindowWiringTest::cleanup()
{
    closeHelpWindow();
    if (Form1 *form = Form1::instance())
        form->close();
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    port.closeAllPorts();
    qunsetenv("OMBREL_COM1");
    resetSystemSerialPortsSource();
}

// Before any Help menu item the help address is empty.
void MainWindowWiringTest::addressLabelOpensTheExperiencesPage()
{
    Form1 *form = load(QStringLiteral("/nonexistent/ombrel-com1"));
    QLabel *label = control<QLabel>(form, "Label11");
    QCOMPARE(label->text(), BuiltInSettings::SupportSiteHost);
    QTest::mouseClick(label, Qt::LeftButton);

    // An empty browser with the experiences page in the box and nothing in its list.
    const std::optional<AddressBox> box = helpAddressBox();
    QVERIFY(box);
    QCOMPARE(box->text, BuiltInSettings::ExperiencesPage);
    QCOMPARE(box->items, QStringList());
    closeHelpWindow();
}

void MainWindowWiringTest::supportOnlineOpensTheSupportHome()
{
    Form1 *form = load(QStringLiteral("/nonexistent/ombrel-com1"));
    QAction *support = form->findChild<QAction *>(QStringLiteral("Supportonline"));
    QVERIFY(support);
    support->trigger();

    const std::optional<AddressBox> box = helpAddressBox();
    QVERIFY(box);
    QCOMPARE(box->text, BuiltInSettings::SupportSiteHome);
    QCOMPARE(box->items, QStringList{BuiltInSettings::SupportSiteHome});
    closeHelpWindow();
}

void MainWindowWiringTest::addressLabelOpensTheAddressLastSet_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("address");

    // The guide built beside the test, as the program finds it beside itself.
    const QString guide =
        QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html"))
            .canonicalFilePath();
    QTest::newRow("Contents") << "Contents" << QUrl::fromLocalFile(guide).toString();
    QTest::newRow("Support online") << "Supportonline"
                                    << "https://www.quorvale.example/";
}

// The label opens the help window on the address the Help menu set last, after that window
// was closed.
void MainWindowWiringTest::addressLabelOpensTheAddressLastSet()
{
    QFETCH(QString, item);
    QFETCH(QString, address);
    QVERIFY(!address.isEmpty());

    Form1 *form = load(QStringLiteral("/nonexistent/ombrel-com1"));
    form->findChild<QAction *>(item)->trigger();
    std::optional<AddressBox> box = helpAddressBox();
    QVERIFY(box);
    QCOMPARE(box->text, address);
    closeHelpWindow();

    QTest::mouseClick(control<QLabel>(form, "Label11"), Qt::LeftButton);
    box = helpAddressBox();
    QVERIFY(box);
    QCOMPARE(box->text, address);
    QCOMPARE(box->items, QStringList{address});
    closeHelpWindow();
}

void MainWindowWiringTest::transfersStopSpeedTicksAndEmptyTheClock_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("done");

    QTest::newRow("Get Parameters") << "Command3"
                                    << "Download incomplete, 0 of 6 received";
    QTest::newRow("Send Parameters") << "Command4"
                                     << "Parameters sent";
}

void MainWindowWiringTest::transfersStopSpeedTicksAndEmptyTheClock()
{
    QFETCH(QString, button);
    QFETCH(QString, done);

    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    Form1 *form = load(unit.slavePath());
    QVERIFY(connect(form, unit));
    // The connection started the speed ticks: the clock line shows the time within a second.
    QTRY_VERIFY_WITH_TIMEOUT(!text(form, "RTC").isEmpty(), 3000);

    for (const char *field : {"CalbNo", "LockDelay", "LockSpeed", "Alarm1", "Alarm2"})
        control<QLineEdit>(form, field)->setText(QStringLiteral("7"));
    form->findChild<QPushButton *>(button)->click();
    QCOMPARE(text(form, "RTC"), QString());
    QTRY_COMPARE_WITH_TIMEOUT(text(form, "Status"), done, 3000);
    // No speed tick comes after it: the clock line stays empty past the next second.
    QTest::qWait(1300);
    QCOMPARE(text(form, "RTC"), QString());
}

void MainWindowWiringTest::commandsReopenALostPort_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("sent"); // what reaches the unit on the port found again

    QTest::newRow("Get Speed") << "Command5"
                               << "Receiving speed data 0" << QByteArray();
    QTest::newRow("Set Up Remote") << "Command1"
                                   << "Trying to connect" << QByteArray(1, char(0x31));
}

void MainWindowWiringTest::commandsReopenALostPort()
{
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(QByteArray, sent);

    // COM1 is an adapter the system lists, known by its by-id name.
    const auto adapter = [](const PseudoTerminal &line) {
        return QList<SerialPortEntry>{{line.slavePath(), QString(), true, QStringLiteral("usb-A")}};
    };
    auto before = std::make_unique<PseudoTerminal>();
    QVERIFY(before->isValid());
    QList<SerialPortEntry> listed = adapter(*before);
    setSystemSerialPortsSource([&listed] { return listed; });
    Form1 *form = load(QString());
    QCOMPARE(text(form, "Status"), QStringLiteral("Port Open 1"));
    before->closeMaster(); // the cable is pulled
    QTRY_COMPARE_WITH_TIMEOUT(text(form, "Status"), QStringLiteral("Port 1 lost, check the cable"),
                              3000);

    // Plugged in again (as a new device node), the command opens the port and goes ahead.
    PseudoTerminal after;
    QVERIFY(after.isValid());
    listed = adapter(after);
    form->findChild<QPushButton *>(button)->click();
    QTRY_COMPARE_WITH_TIMEOUT(text(form, "Status"), status, 3000);
    QVERIFY(SioIsOpen(0));
    if (!sent.isEmpty())
        QCOMPARE(after.receive(sent.size()), sent);
    else {
        QVERIFY(after.send(QByteArray(1, char(60))));
        QTRY_COMPARE_WITH_TIMEOUT(text(form, "Speeds"), QStringLiteral("60 mph"), 3000);
    }
}

void MainWindowWiringTest::speedDisplaysShowAndHideTogether_data()
{
    QTest::addColumn<ConsoleMode>("mode");
    QTest::addColumn<bool>("shown");

    QTest::newRow("start-up") << ConsoleMode::Idle << true;
    QTest::newRow("set-up") << ConsoleMode::SettingUp << false;
    QTest::newRow("connected") << ConsoleMode::Connected << false;
    QTest::newRow("download") << ConsoleMode::Downloading << false;
    QTest::newRow("upload") << ConsoleMode::Uploading << false;
}

void MainWindowWiringTest::speedDisplaysShowAndHideTogether()
{
    QFETCH(ConsoleMode, mode);
    QFETCH(bool, shown);

    Form1 *form = load(QStringLiteral("/nonexistent/ombrel-com1"));
    // From the opposite state first, so that each row changes all three.
    ControlStates states = controlStatesFor(mode);
    states.speedDisplays = !shown;
    form->applyControlStates(states);
    form->applyControlStates(controlStatesFor(mode));
    QCOMPARE(control<QLineEdit>(form, "Speeds")->isVisible(), shown);
    QCOMPARE(control<QLineEdit>(form, "Frequency")->isVisible(), shown);
    QCOMPARE(control<LEDMETERLib::LEDMeter>(form, "LEDMeter1")->isVisible(), shown);
}

void MainWindowWiringTest::messageBoxesCarryTheProgramsName()
{
    PseudoTerminal unit;
    QVERIFY(unit.isValid());
    Form1 *form = load(unit.slavePath());
    QVERIFY(connect(form, unit));

    // The reset message, and a refused upload's, as the user sees them.
    QStringList titles;
    QStringList texts;
    auto answer = [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget(), 3000);
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        titles << box->windowTitle();
        texts << box->text();
        box->accept();
    };
    control<QLineEdit>(form, "CalbNo")->setText(QStringLiteral("letters"));
    QTimer::singleShot(0, form, answer);
    control<QPushButton>(form, "Command4")->click();
    QTimer::singleShot(0, form, answer);
    control<QPushButton>(form, "Command6")->click();

    QCOMPARE(texts, (QStringList{QStringLiteral("Please enter Integers, in the range 0 to 255"),
                                 QStringLiteral("Tarrowin Remote unit will Reset")}));
    QCOMPARE(titles, (QStringList{QStringLiteral("ombrel"), QStringLiteral("ombrel")}));
}

QTEST_MAIN(MainWindowWiringTest)
#include "test_mainwindowwiring.moc"
