// The status line the program starts with, with and without a unit on COM1.

#include <QTest>

#include "EndToEnd.h"

// Each data row pairs a state of COM1 with the status text expected from a freshly started
// program.
class TestEndToEndStartup : public QObject
{
    Q_OBJECT

private slots:
    void statusLine_data();
    void statusLine();
};

void TestEndToEndStartup::statusLine_data()
{
    QTest::addColumn<bool>("unitAttached");
    QTest::addColumn<QString>("status");

    QTest::newRow("unit on COM1") << true << "Port Open 1";
    QTest::newRow("no device at COM1") << false << "Could not open Port 1";
}

void TestEndToEndStartup::statusLine()
{
    QFETCH(bool, unitAttached);
    QFETCH(QString, status);

    EndToEnd run;
    // Without a unit, only the program is started, on a path in the unit's folder that nothing
    // here creates.
    if (unitAttached)
        QVERIFY(run.start());
    else
        QVERIFY(run.program.start(run.unit.folder() + QStringLiteral("/no-such-port")) &&
                run.program.showMainWindow());
    // Read once without waiting, so the status must already be set when the start-up steps return.
    QCOMPARE(run.program.text(QStringLiteral("Form1.Status")), status);
    // Checked for both rows: a failed open must leave this button enabled too.
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command1")));
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndStartup)
#include "test_e2e_startup.moc"
