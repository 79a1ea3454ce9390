// What the real main window shows: which buttons it offers, whether the speed displays show and
// the setting fields take edits in each state of the console, and how many LEDs the speed meter
// draws lit for a speed. The console is driven tick by tick on an in-memory COM1; what is
// compared is read from the window's widgets and from a picture of the meter.

#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/Form1.h"
#include "app/frmSplash.h"
#include "console/UnitConsole.h"
#include "testing/MemorySerialDevice.h"
#include "unit/UnitPort.h"
#include "widgets/LEDMeter.h"

namespace {

// The window's command buttons that are on, whether the speed displays show and whether the
// settings take edits, e.g. "on: Set Up Remote, Get Speed | speed shown | settings editable".
// A group whose widgets disagree shows as "mixed".
QString shownBy(Form1 *form)
{
    QStringList on;
    for (QPushButton *button :
         {form->Command1, form->Command5, form->Command3, form->Command4, form->Command6}) {
        if (button->isEnabled())
            on << button->text().trimmed();
    }
    const auto agreed = [](QList<bool> states, const char *yes, const char *no) {
        if (states.count(true) == states.size())
            return QString::fromLatin1(yes);
        return states.count(false) == states.size() ? QString::fromLatin1(no)
                                                    : QStringLiteral("mixed");
    };
    const QString speed = agreed(
        {form->Speeds->isVisible(), form->Frequency->isVisible(), form->LEDMeter1->isVisible()},
        "speed shown", "speed hidden");
    QList<bool> editable;
    for (QLineEdit *field :
         {form->CalbNo, form->LockDelay, form->LockSpeed, form->Alarm1, form->Alarm2})
        editable << !field->isReadOnly();
    editable << form->LockStopGo->isEnabled();
    const QString settings = agreed(editable, "settings editable", "settings locked");
    return QStringLiteral("on: ") + on.join(QStringLiteral(", ")) + QStringLiteral(" | ") + speed +
           QStringLiteral(" | ") + settings;
}

// The LEDs drawn lit, counted along the meter's middle row: a lit LED is a run of columns in a
// bright colour; unlit ones are drawn dark, and the gaps between LEDs are dark too. With the
// first lit LED's left edge, so that a test can tell they light from the bottom of the range.
struct LitLeds
{
    int count = 0;
    int firstLeft = -1;
};
LitLeds litLedsDrawn(LEDMETERLib::LEDMeter *meter)
{
    const QImage picture = meter->grab().toImage();
    const int y = picture.height() / 2;
    LitLeds lit;
    bool inLed = false;
    for (int x = 0; x < picture.width(); ++x) {
        const QColor colour = picture.pixelColor(x, y);
        const bool bright = std::max({colour.red(), colour.green(), colour.blue()}) > 180;
        if (bright && !inLed) {
            ++lit.count;
            if (lit.firstLeft < 0)
                lit.firstLeft = x;
        }
        inLed = bright;
    }
    return lit;
}

} // namespace

class MainWindowShowsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void buttonsInEachStateOfTheConsole();
    void meterLightsTheLedsOfTheSpeed_data();
    void meterLightsTheLedsOfTheSpeed();

private:
    Form1 *load()
    {
        Form1 *form = Form1::load({port, variables});
        if (frmSplash *splash = frmSplash::instance())
            splash->dismiss();
        form->show();
        return form;
    }
    MemoryLine &line() { return memory.line(0); }

    MemoryPorts memory; // COM1
    UnitPort port;
    ConsoleVariables variables;
};

void MainWindowShowsTest::cleanup()
{
    if (Form1 *form = Form1::instance())
        form->close();
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    port.closeAllPorts();
}

// From start-up through a set-up that gives up, one that connects, a download, an upload and a
// reset: after each click or tick, what the user finds.
void MainWindowShowsTest::buttonsInEachStateOfTheConsole()
{
    Form1 *form = load();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->Status->text(), QStringLiteral("Port Open 1"));
    UnitConsole &console = form->console();
    QStringList seen;
    const auto look = [&](const char *state) {
        seen << QString::fromLatin1(state) + QStringLiteral(": ") + shownBy(form);
    };

    look("start-up");
    form->Command5->click();
    look("getting the speed");
    form->Command1->click();
    look("setting up");
    for (int tick = 0; tick < 200 && variables.ConnectAttempts < 50; ++tick)
        console.Timer2_Timer(); // the unit never answers
    QCOMPARE(form->Status->text(), QStringLiteral("Error connecting did you cycle power?"));
    look("set-up given up");

    form->Command1->click();
    line().sent.clear();
    for (int tick = 0; tick < 4 && line().sent.isEmpty(); ++tick)
        console.Timer2_Timer(); // until the first poll of this set-up
    line().receive(QByteArray(1, char(UnitProtocol::Connected)));
    for (int tick = 0; tick < 4 && form->Status->text() != u"Connected "; ++tick)
        console.Timer2_Timer();
    QCOMPARE(form->Status->text(), QStringLiteral("Connected "));
    look("connected");

    form->Command3->click();
    look("downloading");
    for (const char setting : {120, 5, 1, 70, 85, 15}) {
        line().receive(QByteArray(1, setting));
        console.Timer3_Timer();
    }
    QCOMPARE(form->CalbNo->text(), QStringLiteral("120"));
    look("downloaded");

    form->Command4->click();
    look("uploading");
    for (int tick = 0; tick < 6; ++tick)
        console.Timer4_Timer();
    QCOMPARE(form->Status->text(), QStringLiteral("Parameters sent"));
    look("uploaded");

    QTimer::singleShot(0, form, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    form->Command6->click();
    QVERIFY(form->Status->text().startsWith(QStringLiteral("Reset sent to remote")));
    look("after Reset");

    const QString startUp = "on: Set Up Remote, Get Speed | speed shown | settings editable";
    const QString settingUp = "on: Set Up Remote | speed hidden | settings editable";
    const QString connected =
        "on: Get Parameters, Send Parameters, Reset | speed hidden | settings editable";
    QCOMPARE(seen, (QStringList{
                       "start-up: " + startUp,
                       "getting the speed: " + startUp,
                       "setting up: " + settingUp,
                       "set-up given up: " + startUp,
                       "connected: " + connected,
                       // Only Reset can stop a transfer; nothing can start another in its midst.
                       "downloading: on: Reset | speed hidden | settings editable",
                       "downloaded: " + connected,
                       // What is being sent is what the fields held at the click.
                       "uploading: on: Reset | speed hidden | settings locked",
                       "uploaded: " + connected,
                       "after Reset: " + startUp,
                   }));
}

void MainWindowShowsTest::meterLightsTheLedsOfTheSpeed_data()
{
    QTest::addColumn<QList<int>>("speeds"); // mph, one a second; the last is the one shown
    QTest::addColumn<int>("lit");           // of the meter's 26 LEDs

    QTest::newRow("0 mph") << QList<int>{0} << 0;
    QTest::newRow("1 mph") << QList<int>{1} << 1;
    QTest::newRow("60 mph") << QList<int>{60} << 7;
    QTest::newRow("140 mph") << QList<int>{140} << 15;
    QTest::newRow("255 mph") << QList<int>{255} << 26;
    QTest::newRow("stopped after 140 mph") << QList<int>{140, 0} << 0;
    QTest::newRow("60 mph after 255 mph") << QList<int>{255, 60} << 7;
}

void MainWindowShowsTest::meterLightsTheLedsOfTheSpeed()
{
    QFETCH(QList<int>, speeds);
    QFETCH(int, lit);

    Form1 *form = load();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Command5->click();
    for (const int mph : speeds) {
        line().receive(QByteArray(1, char(mph)));
        form->console().Timer1_Timer();
    }
    QCOMPARE(form->Speeds->text(), QStringLiteral("%1 mph").arg(speeds.constLast()));
    const LitLeds drawn = litLedsDrawn(form->LEDMeter1);
    QCOMPARE(drawn.count, lit);
    if (lit > 0)
        QVERIFY2(drawn.firstLeft <= 3, "the lit LEDs start at the bottom of the range");
}

QTEST_MAIN(MainWindowShowsTest)
#include "test_mainwindowshows.moc"
