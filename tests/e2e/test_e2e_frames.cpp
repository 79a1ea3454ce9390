// A transfer held up in its middle, against the simulated unit: the program is stopped from
// outside (SIGSTOP, as a laptop that suspends) for 1.6 s right after the request and one byte of
// its frame, then let go on. The late byte is not sent, the status line says what the unit may
// hold, and the unit, which gives a frame up after a second without a byte, keeps its settings.

#include <QTest>

#include <algorithm>

#include "EndToEnd.h"
#include "WireBytes.h"

using namespace WireBytes;

namespace {

constexpr int HeldUpMs = 1600;

// Waits until the control's text starts so; the text it showed last otherwise.
QString waitForTextStarting(ProgramProcess &program, const QString &control, const QString &start,
                            int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    QString text;
    while (!deadline.hasExpired()) {
        text = program.text(control);
        if (text.startsWith(start))
            break;
        QTest::qWait(20);
    }
    return text;
}

// The log up to, not including, the PC's first byte of this value.
QList<LoggedByte> untilRequest(const QList<LoggedByte> &log, quint8 request)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].fromPc && log[i].value == request)
            return log.mid(0, i);
    }
    return log;
}

} // namespace

class TestEndToEndFrames : public QObject
{
    Q_OBJECT

private slots:
    void heldUpMidFrame_data();
    void heldUpMidFrame();
};

void TestEndToEndFrames::heldUpMidFrame_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("status");  // how the status line starts, then a count
    QTest::addColumn<QString>("unitMay"); // what it says after the count

    QTest::newRow("upload, after 'W' and one setting")
        << true << QStringLiteral("Upload interrupted after ")
        << QStringLiteral(" of 6: the unit may hold a mix, send again");
    QTest::newRow("download, after 'R' and one acknowledgement")
        << false << QStringLiteral("Download interrupted after ")
        << QStringLiteral(" of 6: the unit kept its settings, read again");
}

void TestEndToEndFrames::heldUpMidFrame()
{
    QFETCH(bool, upload);
    QFETCH(QString, status);
    QFETCH(QString, unitMay);

    EndToEnd run;
    QVERIFY(run.start({"--settings", "120,5,1,70,85,15", "--speed", "off"}));
    QVERIFY(run.connect().isValid());
    if (upload) {
        for (const char *field :
             {"Form1.CalbNo", "Form1.LockDelay", "Form1.Alarm1", "Form1.Alarm2", "Form1.LockSpeed"})
            QVERIFY(run.program.setText(QLatin1String(field), QStringLiteral("33")));
    }
    const quint8 request = upload ? WriteParameters : ReadParameters;
    QVERIFY(run.click(upload ? QStringLiteral("Form1.Command4") : QStringLiteral("Form1.Command3"))
                .isValid());
    QVERIFY(waitForFrameBytes(run.unit, request, 1));
    holdUp(run.program.process().processId(), HeldUpMs);

    const QString shown = waitForTextStarting(run.program, QStringLiteral("Form1.Status"), status);
    QVERIFY2(shown.startsWith(status) && shown.endsWith(unitMay), qPrintable(shown));
    const int count = shown.mid(status.size(), 1).toInt();
    QVERIFY2(count >= 1 && count < ParameterCount, qPrintable(shown));
    // Still connected: Get and Send Parameters are there to try again.
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command3")));
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command4")));
    QVERIFY(!run.program.isEnabled(QStringLiteral("Form1.Command1")));

    // No byte of the frame came late, none came after the hold-up, and the unit kept its
    // settings: it printed them at start only.
    QTest::qWait(500);
    const QList<LoggedByte> log = run.unit.loggedBytes();
    const QByteArray late = frameGapMiss(log, request);
    QVERIFY2(late.isEmpty(), late);
    const qsizetype sent = std::count_if(log.cbegin(), log.cend(),
                                         [](const LoggedByte &byte) { return byte.fromPc; }) -
                           valuesOf(untilRequest(log, request), true).size();
    QVERIFY2(sent < 1 + ParameterCount, qPrintable(QString::number(sent)));
    const QStringList settingsLines = run.unit.outputLines().filter(QStringLiteral("settings "));
    QCOMPARE(settingsLines, QStringList{QStringLiteral("settings 120,5,1,70,85,15")});
    QVERIFY(run.program.quit());
}

QTEST_GUILESS_MAIN(TestEndToEndFrames)
#include "test_e2e_frames.moc"
