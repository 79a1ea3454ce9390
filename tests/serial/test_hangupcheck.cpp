// Which Qt versions leave the hang-up of an open port to the device's own check: Qt 6.4 reports
// one as an error by itself; from 6.5 on Qt may stay quiet until a write fails, so the device
// looks for it.

#include <QTest>

#include <QVersionNumber>

#include "serial/QtSerialDevice.h"

class TestHangUpCheck : public QObject
{
    Q_OBJECT

private slots:
    void qtVersionDecidesTheCheck_data();
    void qtVersionDecidesTheCheck();
};

void TestHangUpCheck::qtVersionDecidesTheCheck_data()
{
    QTest::addColumn<QVersionNumber>("qt");
    QTest::addColumn<bool>("qtReports");

    QTest::newRow("6.4.0, reports") << QVersionNumber(6, 4, 0) << true;
    QTest::newRow("6.4.2 (Debian 12), reports") << QVersionNumber(6, 4, 2) << true;
    QTest::newRow("6.4.3, reports") << QVersionNumber(6, 4, 3) << true;
    QTest::newRow("6.5.0, checked") << QVersionNumber(6, 5, 0) << false;
    QTest::newRow("6.5.3, checked") << QVersionNumber(6, 5, 3) << false;
    QTest::newRow("6.7.2, checked") << QVersionNumber(6, 7, 2) << false;
    QTest::newRow("6.8.2 (Debian 13), checked") << QVersionNumber(6, 8, 2) << false;
    QTest::newRow("6.9.0, checked") << QVersionNumber(6, 9, 0) << false;
    QTest::newRow("7.0.0, checked") << QVersionNumber(7, 0, 0) << false;
}

void TestHangUpCheck::qtVersionDecidesTheCheck()
{
    QFETCH(QVersionNumber, qt);
    QFETCH(bool, qtReports);
    QCOMPARE(qtReportsHangUps(qt), qtReports);
}

QTEST_GUILESS_MAIN(TestHangUpCheck)
#include "test_hangupcheck.moc"
