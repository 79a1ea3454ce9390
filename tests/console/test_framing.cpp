// A frame is whole or abandoned, a reading whole or refused: the console driven tick by tick on
// an in-memory line, its monotonic clock moved by the test (no real time). A transfer's byte
// that would leave too long after the one before it is not sent; a download tick that finds more
// than one byte waiting, or a line error, refuses the whole reading.

#include <QtTest>

#include "console/Pacing.h"
#include "console/UnitConsole.h"
#include "support/ButtonStates.h"
#include "support/ConsoleRig.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;

namespace {

const QByteArray UnitSettings("\x0b\x16\x01\x2c\x37\x42", ParameterCount); // 11 22 1 44 55 66
const std::array<QString, ParameterCount> UnitFields{"11", "22", "", "44", "55", "66"};
// What the fields held before a download: none of it may show after a refused one.
const QStringList OldFields = {"91", "92", "", "93", "94", "95"};
const QByteArray Upload("\x0a\x14\x01\x28\x32\x3c", ParameterCount); // 10 20 1 40 50 60

const QString Refused = QStringLiteral("Download refused, noise on the line: read again");

} // namespace

class FramingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void strayByteOrLineErrorRefusesTheReading_data();
    void strayByteOrLineErrorRefusesTheReading();
    void lineErrorBeforeTheRequestIsNotHeldAgainstTheReading();
    void lateUploadSettingIsNotSent_data();
    void lateUploadSettingIsNotSent();
    void lateAcknowledgementIsNotSent_data();
    void lateAcknowledgementIsNotSent();
    void byteWithinTheLimitOfTheOneBeforeIsSent_data();
    void byteWithinTheLimitOfTheOneBeforeIsSent();
    void lateLastSettingOfADownloadIsStillTaken();
    void bytesOutsideAFrameHaveNoLimit();

private:
    MemoryLine &line() { return rig->line(); }
    void connectWithFields()
    {
        rig->connect();
        for (int position = 0; position < ParameterCount; ++position)
            rig->view.fields[position] = OldFields.value(position);
        rig->view.setReLockAfterStop(false);
    }
    // Send Parameters with the fields of Upload, the re-lock flag ticked.
    void clickSend()
    {
        for (int position = 0; position < ParameterCount; ++position)
            rig->view.fields[position] =
                position == ReLockAfterStop ? QString() : QString::number(quint8(Upload[position]));
        rig->view.setReLockAfterStop(true);
        rig->console->Command4_Click();
    }
    // A tick of the download's or the upload's timer, as long as it runs.
    void tickDownload()
    {
        if (timerInterval(*rig->console, 3) != 0)
            rig->console->Timer3_Timer();
    }
    void tickUpload()
    {
        if (timerInterval(*rig->console, 4) != 0)
            rig->console->Timer4_Timer();
    }
    QList<ExchangeResult> ended(ExchangeResult::Exchange exchange) const
    {
        QList<ExchangeResult> of;
        for (const ExchangeResult &result : announced) {
            if (result.exchange == exchange)
                of << result;
        }
        return of;
    }

    std::unique_ptr<ConsoleRig> rig;
    QList<ExchangeResult> announced;
};

void FramingTest::init()
{
    rig = std::make_unique<ConsoleRig>();
    announced.clear();
    QObject::connect(rig->console.get(), &UnitConsole::exchangeEnded,
                     [this](const ExchangeResult &result) { announced << result; });
}

void FramingTest::cleanup()
{
    rig.reset();
}

void FramingTest::strayByteOrLineErrorRefusesTheReading_data()
{
    QTest::addColumn<int>("position"); // the setting the fault comes with
    QTest::addColumn<bool>("lineError");

    for (int position = 0; position < ParameterCount; ++position) {
        QTest::addRow("stray byte after setting %d", position) << position << false;
        QTest::addRow("line error at setting %d", position) << position << true;
    }
}

// Each tick the unit sends one setting; a fault comes with the setting at `position`. Every
// field ends empty, the re-lock flag in neither state, no acknowledgement follows, and the link
// stays: the next Get Parameters on a clean line reads the unit's six settings in their places.
void FramingTest::strayByteOrLineErrorRefusesTheReading()
{
    QFETCH(int, position);
    QFETCH(bool, lineError);

    connectWithFields();
    rig->console->Command3_Click();
    for (int tick = 0; tick <= position; ++tick) {
        line().receive(UnitSettings.mid(tick, 1));
        if (tick == position) {
            if (lineError)
                line().garble();
            else
                line().receive("\x7f"); // noise just after the setting
        }
        rig->clockMs += Pacing::DownloadTickMs;
        tickDownload();
    }

    QCOMPARE(line().sent, QByteArray("R") + QByteArray(position, char(Poll)));
    QCOMPARE(rig->view.status, Refused);
    for (int field = 0; field < ParameterCount; ++field)
        QCOMPARE(rig->view.fields[field], QString());
    QVERIFY(!rig->view.flagKnown);
    QCOMPARE(timerInterval(*rig->console, 3), 0);
    QCOMPARE(rig->view.states, Buttons::Connected);
    const QList<ExchangeResult> downloads = ended(ExchangeResult::Exchange::Download);
    QCOMPARE(downloads.size(), 1);
    QCOMPARE(downloads[0].ending, ExchangeResult::Ending::LineNoise);
    QCOMPARE(downloads[0].count, 0);
    for (const std::optional<quint8> &setting : downloads[0].settings)
        QVERIFY(!setting);

    line().sent.clear();
    rig->console->Command3_Click();
    for (int tick = 0; tick < ParameterCount; ++tick) {
        line().receive(UnitSettings.mid(tick, 1));
        tickDownload();
    }
    QCOMPARE(line().sent, QByteArray("R11111"));
    QCOMPARE(rig->view.status, QStringLiteral("Parameters downloaded"));
    for (int field : {0, 1, 3, 4, 5})
        QCOMPARE(rig->view.fields[field], UnitFields[field]);
    QVERIFY(rig->view.flag);
}

// What the line garbled before Get Parameters was cleared with the receive buffer at the click.
void FramingTest::lineErrorBeforeTheRequestIsNotHeldAgainstTheReading()
{
    connectWithFields();
    line().garble();
    rig->console->Command3_Click();
    for (int tick = 0; tick < ParameterCount; ++tick) {
        line().receive(UnitSettings.mid(tick, 1));
        tickDownload();
    }
    QCOMPARE(rig->view.status, QStringLiteral("Parameters downloaded"));
    QCOMPARE(line().sent, QByteArray("R11111"));
}

void FramingTest::lateUploadSettingIsNotSent_data()
{
    QTest::addColumn<int>("position"); // the setting that would leave late

    for (int position = 0; position < ParameterCount; ++position)
        QTest::addRow("setting %d late", position) << position;
}

// The program is held up before the tick of one setting: that setting and the rest stay back,
// the status line says how far the frame got and that the unit may now hold a mix.
void FramingTest::lateUploadSettingIsNotSent()
{
    QFETCH(int, position);

    connectWithFields();
    clickSend();
    for (int tick = 0; tick < ParameterCount; ++tick) {
        rig->clockMs += tick == position ? 1600 : Pacing::UploadTickMs;
        tickUpload();
    }

    QCOMPARE(line().sent, QByteArray("W") + Upload.left(position));
    QCOMPARE(rig->view.status, QStringLiteral("Upload interrupted after %1 of 6: the unit may "
                                              "hold a mix, send again")
                                   .arg(position));
    QCOMPARE(timerInterval(*rig->console, 4), 0);
    QCOMPARE(rig->view.states, Buttons::Connected);
    const QList<ExchangeResult> uploads = ended(ExchangeResult::Exchange::Upload);
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads[0].ending, ExchangeResult::Ending::Stalled);
    QCOMPARE(uploads[0].count, position);

    // Sent again, undisturbed: the whole frame from 'W'.
    line().sent.clear();
    rig->console->Command4_Click();
    for (int tick = 0; tick < ParameterCount; ++tick) {
        rig->clockMs += Pacing::UploadTickMs;
        tickUpload();
    }
    QCOMPARE(line().sent, QByteArray("W") + Upload);
    QCOMPARE(rig->view.status, QStringLiteral("Parameters sent"));
}

void FramingTest::lateAcknowledgementIsNotSent_data()
{
    QTest::addColumn<int>("position"); // the setting whose acknowledgement would leave late

    for (int position = 0; position < ParameterCount - 1; ++position)
        QTest::addRow("acknowledgement of setting %d late", position) << position;
}

// The setting the unit sent before the program was held up is taken; its acknowledgement is not
// sent, and the fields the download did not reach are emptied.
void FramingTest::lateAcknowledgementIsNotSent()
{
    QFETCH(int, position);

    connectWithFields();
    rig->console->Command3_Click();
    for (int tick = 0; tick <= position; ++tick) {
        line().receive(UnitSettings.mid(tick, 1));
        rig->clockMs += tick == position ? 1600 : Pacing::DownloadTickMs;
        tickDownload();
    }

    QCOMPARE(line().sent, QByteArray("R") + QByteArray(position, char(Poll)));
    QCOMPARE(rig->view.status, QStringLiteral("Download interrupted after %1 of 6: the unit kept "
                                              "its settings, read again")
                                   .arg(position + 1));
    for (int field : {0, 1, 3, 4, 5})
        QCOMPARE(rig->view.fields[field], field <= position ? UnitFields[field] : QString());
    QCOMPARE(rig->view.flagKnown, position >= ReLockAfterStop);
    QCOMPARE(timerInterval(*rig->console, 3), 0);
    QCOMPARE(rig->view.states, Buttons::Connected);
    const QList<ExchangeResult> downloads = ended(ExchangeResult::Exchange::Download);
    QCOMPARE(downloads.size(), 1);
    QCOMPARE(downloads[0].ending, ExchangeResult::Ending::Stalled);
    QCOMPARE(downloads[0].count, position + 1);
}

void FramingTest::byteWithinTheLimitOfTheOneBeforeIsSent_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<double>("gapMs"); // before every tick
    QTest::addColumn<bool>("whole");

    for (const bool upload : {true, false}) {
        const char *name = upload ? "upload" : "download";
        QTest::addRow("%s, a tick late by a busy machine", name) << upload << 260.0 << true;
        QTest::addRow("%s, exactly the limit", name) << upload << 500.0 << true;
        QTest::addRow("%s, just beyond it", name) << upload << 500.5 << false;
    }
}

// The limit holds between two bytes, not over the frame: six gaps at the limit are a frame of
// three seconds, and whole.
void FramingTest::byteWithinTheLimitOfTheOneBeforeIsSent()
{
    QFETCH(bool, upload);
    QFETCH(double, gapMs);
    QFETCH(bool, whole);

    connectWithFields();
    if (upload)
        clickSend();
    else
        rig->console->Command3_Click();
    for (int tick = 0; tick < ParameterCount; ++tick) {
        rig->clockMs += gapMs;
        if (upload) {
            tickUpload();
        } else {
            line().receive(UnitSettings.mid(tick, 1));
            tickDownload();
        }
    }
    if (whole) {
        QCOMPARE(line().sent, upload ? QByteArray("W") + Upload : QByteArray("R11111"));
        QCOMPARE(rig->view.status, upload ? QStringLiteral("Parameters sent")
                                          : QStringLiteral("Parameters downloaded"));
    } else {
        QCOMPARE(line().sent, upload ? QByteArray("W") : QByteArray("R"));
        QVERIFY2(rig->view.status.contains(QStringLiteral(" interrupted after ")),
                 qPrintable(rig->view.status));
    }
}

// No byte follows the last setting of a download, so a tick held up before it takes the setting
// the unit sent in time, and the download is whole.
void FramingTest::lateLastSettingOfADownloadIsStillTaken()
{
    connectWithFields();
    rig->console->Command3_Click();
    for (int tick = 0; tick < ParameterCount; ++tick) {
        line().receive(UnitSettings.mid(tick, 1));
        rig->clockMs += tick == LockAtSpeed ? 1600 : Pacing::DownloadTickMs;
        tickDownload();
    }
    QCOMPARE(line().sent, QByteArray("R11111"));
    QCOMPARE(rig->view.status, QStringLiteral("Parameters downloaded"));
    QCOMPARE(rig->view.fields[LockAtSpeed], UnitFields[LockAtSpeed]);
}

// Polls and the reset's two bytes are no frame: a set-up tick or the reset's '9' long after the
// byte before it still goes out.
void FramingTest::bytesOutsideAFrameHaveNoLimit()
{
    rig->console->Command1_Click();
    rig->clockMs += 5000;
    rig->console->Timer2_Timer();
    QCOMPARE(line().sent, QByteArray("1"));
    line().receive(QByteArray(1, char(Connected)));
    rig->clockMs += 5000;
    rig->console->Timer2_Timer();
    rig->console->Timer2_Timer();
    QCOMPARE(rig->view.status, QStringLiteral("Connected "));

    rig->view.onMessage = [this](const QString &) { rig->clockMs += 60000; };
    rig->console->Command6_Click();
    QCOMPARE(line().sent, QByteArray("1T9"));
    QCOMPARE(rig->view.status, QStringLiteral("Reset sent to remote 0"));
}

QTEST_GUILESS_MAIN(FramingTest)
#include "test_framing.moc"
