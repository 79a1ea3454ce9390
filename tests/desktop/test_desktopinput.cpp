// Keys and mouse buttons as users of a desktop press them: Enter and Space press the focused
// button in every window, Enter presses a window's default button from anywhere else in it,
// Escape closes a window that asks for it, and only the left button clicks.
#include <QtTest>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/Form1.h"
#include "app/frmSplash.h"
#include "serial/Sio.h"
#include "unit/UnitPort.h"
#include "widgets/SingleWindow.h"

namespace {

// A window set up the program's way with two buttons and a text box.
struct TestWindow
{
    // Members are initialized in this order: the buttons need their parent window, and the spies
    // need the buttons. The QPointer turns null if the window deletes itself on closing.
    QPointer<QWidget> window = new QWidget;
    QPushButton *first = new QPushButton(QStringLiteral("First"), window);
    QPushButton *second = new QPushButton(QStringLiteral("Second"), window);
    QLineEdit *box = new QLineEdit(window);
    QSignalSpy firstClicks{first, &QPushButton::clicked};
    QSignalSpy secondClicks{second, &QPushButton::clicked};

    TestWindow()
    {
        setUpWindow(window, QStringLiteral("test"), QStringLiteral("Test"));
        // New children all start at 0,0, so they are moved apart to keep them from overlapping.
        second->move(0, 40);
        box->move(0, 80);
    }
    // Takes the child widgets with it, and does nothing when a test has already closed and so
    // deleted the window.
    ~TestWindow() { delete window; }
};

} // namespace

class DesktopInputTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void keysPressButtons_data();
    void keysPressButtons();
    void escapeClosesOnlyWhereAsked_data();
    void escapeClosesOnlyWhereAsked();
    void splashGoesOnLeftClickOnly_data();
    void splashGoesOnLeftClickOnly();

private:
    UnitPort port;              // the program's port owner
    ConsoleVariables variables; // the main window's variables
};

// Qt Test calls this after each data row, failed ones included, so a splash or main window left
// open does not carry over into the next row.
void DesktopInputTest::cleanup()
{
    if (Form1 *form = Form1::instance())
        form->close();
    if (frmSplash *splash = frmSplash::instance())
        splash->close();
    // Deletions posted by closing wait for an event loop; sending them here removes the windows
    // before the ports are closed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    port.closeAllPorts();
}

void DesktopInputTest::keysPressButtons_data()
{
    // The values of a row follow the order of these columns, and their types must match exactly,
    // hence the int casts on keys and modifiers. "Enter in a box presses the default" reads: focus
    // in box, second is default and enabled, Return, no modifiers, 0 clicks on first, 1 on second.
    QTest::addColumn<QString>("focus"); // first, second or box
    QTest::addColumn<bool>("secondIsDefault");
    QTest::addColumn<bool>("secondEnabled");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("firstClicks");
    QTest::addColumn<int>("secondClicks");

    const int none = Qt::NoModifier;
    QTest::newRow("Enter on a focused button")
        << "first" << false << true << int(Qt::Key_Return) << none << 1 << 0;
    // The keypad's Enter has its own key code and carries a modifier, so code that accepts only
    // Return without modifiers would miss it.
    QTest::newRow("keypad Enter on a focused button")
        << "first" << false << true << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 0;
    QTest::newRow("Space on a focused button")
        << "first" << false << true << int(Qt::Key_Space) << none << 1 << 0;
    // The focused button wins over the default one.
    QTest::newRow("Enter on a button beside the default")
        << "first" << true << true << int(Qt::Key_Return) << none << 1 << 0;
    // Focused and default at once must still give one click, not two.
    QTest::newRow("Enter on the default button")
        << "second" << true << true << int(Qt::Key_Return) << none << 0 << 1;
    QTest::newRow("Enter in a box presses the default")
        << "box" << true << true << int(Qt::Key_Return) << none << 0 << 1;
    QTest::newRow("Enter in a box, no default")
        << "box" << false << true << int(Qt::Key_Return) << none << 0 << 0;
    QTest::newRow("Enter in a box, default disabled")
        << "box" << true << false << int(Qt::Key_Return) << none << 0 << 0;
    QTest::newRow("Ctrl+Enter in a box")
        << "box" << true << true << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("a letter on a button")
        << "first" << true << true << int(Qt::Key_A) << none << 0 << 0;
}

void DesktopInputTest::keysPressButtons()
{
    QFETCH(QString, focus);
    QFETCH(bool, secondIsDefault);
    QFETCH(bool, secondEnabled);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, firstClicks);
    QFETCH(int, secondClicks);

    TestWindow test;
    if (secondIsDefault)
        setDefaultButton(test.second);
    test.second->setEnabled(secondEnabled);
    test.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(test.window));
    QWidget *focused = focus == u"first"    ? static_cast<QWidget *>(test.first)
                       : focus == u"second" ? static_cast<QWidget *>(test.second)
                                            : static_cast<QWidget *>(test.box);
    focused->setFocus();
    // Focus arrives only once the window is active, which can come after it is exposed, so this
    // retries before any key is sent.
    QTRY_COMPARE(QApplication::focusWidget(), focused);

    // Press and release are both delivered before keyClick() returns, so the counts can be
    // compared at once, also where 0 is expected.
    QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(test.firstClicks.size(), firstClicks);
    QCOMPARE(test.secondClicks.size(), secondClicks);
}

void DesktopInputTest::escapeClosesOnlyWhereAsked_data()
{
    QTest::addColumn<bool>("asked");
    QTest::newRow("asked") << true;
    QTest::newRow("not asked") << false;
}

void DesktopInputTest::escapeClosesOnlyWhereAsked()
{
    QFETCH(bool, asked);
    TestWindow test;
    if (asked)
        closeOnEscape(test.window);
    test.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(test.window));
    test.box->setFocus();

    // The key goes to the text box, not to the window, so it has to take effect from a focused
    // child.
    QTest::keyClick(test.box, Qt::Key_Escape);
    // Closing only posts the deletion. Without this the QPointer would still be set and an
    // asked-for close would look like none.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A closed window is deleted.
    QCOMPARE(test.window.isNull(), asked);
}

void DesktopInputTest::splashGoesOnLeftClickOnly_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("dismissed");
    QTest::newRow("left") << int(Qt::LeftButton) << true;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
}

void DesktopInputTest::splashGoesOnLeftClickOnly()
{
    QFETCH(int, button);
    QFETCH(bool, dismissed);
    // Must be set before the main window loads. The path does not exist, so the test does not
    // depend on a real port.
    qputenv("OMBREL_COM1", "/nonexistent/ombrel-desktop-input");
    // Loading also brings up the splash, which is why its instance can be fetched right after.
    Form1::load({port, variables});
    QPointer<frmSplash> splash = frmSplash::instance();
    QVERIFY(splash);
    QVERIFY(QTest::qWaitForWindowExposed(splash));

    // The frame's free area, left of the picture.
    QTest::mouseClick(splash->Frame1, Qt::MouseButton(button), {}, QPoint(8, 8));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A left click must delete the splash and show the main window; after the other buttons the
    // splash remains and the main window exists but stays hidden.
    QCOMPARE(splash.isNull(), dismissed);
    QCOMPARE(Form1::instance()->isVisible(), dismissed);
}

// Creates the QApplication that widgets need before running the slots.
QTEST_MAIN(DesktopInputTest)
#include "test_desktopinput.moc"
