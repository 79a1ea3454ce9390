/*
 * Shows the About and Ports windows together, closes one and then the other inside a real event
 * loop, and checks that the loop survives the first close and ends with code 0 after the second.
 */
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/Form2.h"
#include "ports/Form3.h"
#include "unit/UnitPort.h"

// The program ends when its last window closes, whichever of the About and Ports windows
// that is.
class TestLastWindow : public QObject
{
    Q_OBJECT

private slots:
    void programEndsWithItsLastWindow_data();
    void programEndsWithItsLastWindow();
};

void TestLastWindow::programEndsWithItsLastWindow_data()
{
    QTest::addColumn<bool>("aboutClosesLast");
    QTest::newRow("About closes last") << true;
    QTest::newRow("Ports closes last") << false;
}

void TestLastWindow::programEndsWithItsLastWindow()
{
    QFETCH(bool, aboutClosesLast);
    UnitPort port;
    ConsoleVariables variables;
    port.choose(1); // the Ports window's load then leaves the port alone

    Form2::showWindow({port, variables});
    Form3::showWindow(port);
    QWidget *last = aboutClosesLast ? static_cast<QWidget *>(Form2::instance()) : Form3::instance();
    QWidget *first =
        aboutClosesLast ? static_cast<QWidget *>(Form3::instance()) : Form2::instance();

    bool runningAfterFirstClose = false;
    QTimer::singleShot(0, first, &QWidget::close);
    // Had the loop ended with the first close, this timer would never fire and
    // runningAfterFirstClose would stay false.
    QTimer::singleShot(100, last, [&runningAfterFirstClose, last] {
        runningAfterFirstClose = true;
        last->close();
    });
    QTimer stuck;
    stuck.setSingleShot(true);
    // If the loop does not end by itself, it is stopped after five seconds with code 1, which
    // fails the comparison with 0 instead of hanging the test.
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stuck.start(5000);

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY2(runningAfterFirstClose, "the program ended while a window was still open");
}

QTEST_MAIN(TestLastWindow)
#include "test_lastwindow.moc"
