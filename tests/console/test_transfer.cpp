// Get Parameters, Send Parameters and the speed display, driven tick by tick on an in-memory
// line.

#include <QtTest>

#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/ButtonStates.h"
#include "support/ConsoleRig.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;

// Drives the console's two settings transfers and its speed display with no real port or waiting:
// a test calls a command handler as a click, puts bytes on the in-memory line and calls the timer
// handlers itself, one call for one tick. Timer1 shows speeds, Timer2 runs the set-up, Timer3
// takes downloaded settings and Timer4 sends uploaded ones. Results are read back from the bytes
// recorded on the line, from the recording view and from the console's timers, mode and variables.
// Order matters: a byte must arrive after the click that starts a download or the speed display,
// which discards waiting bytes, and before the tick meant to take it.
class TransferTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: init and cleanup run around each test function and each
    // of its data rows, and a slot ending in _data fills the table for the slot of the same name
    // without that ending. Rename both of a pair together.
    void init();
    void cleanup();
    void downloadFillsFieldsInWireOrder();
    void downloadFromSilentUnitReportsIncomplete();
    void downloadFromUnitThatStopsAfterThreeSettings();
    void downloadStopsSpeedTicksAndBlocksSecondTransfer();
    void downloadCutShortEmptiesTheFieldsItDidNotReach_data();
    void downloadCutShortEmptiesTheFieldsItDidNotReach();
    void flagThatDidNotArriveMustBeSetBeforeSending();
    void uploadSendsSevenBytesInWireOrder();
    void uploadRoundsHalvesToEven();
    void uploadRefusesBadFields_data();
    void uploadRefusesBadFields();
    void uploadSendsValuesTakenAtTheClick();
    void cablePulledWhileTheLastSettingLeavesSaysLost();
    void transfersAlwaysStartAtTheFirstSetting();
    void resetMidTransferThenFullDownload_data();
    void resetMidTransferThenFullDownload();
    void flagByteReadAsOneOrMoreAndSentBackAsOne_data();
    void flagByteReadAsOneOrMoreAndSentBackAsOne();
    void uploadReadsFieldsInTheUsersLocale_data();
    void uploadReadsFieldsInTheUsersLocale();
    void staleBytesAreClearedBeforeEachCommand_data();
    void staleBytesAreClearedBeforeEachCommand();
    void speedTickShowsMphHertzAndLevel_data();
    void speedTickShowsMphHertzAndLevel();
    void speedTickWithoutByteKeepsTheSpeed();
    void burstIsShownOnePerTickOldestFirst();
    void zeroAfterASpeedShowsZero();
    void clockLineAfterATick_data();
    void clockLineAfterATick();

private:
    // Hides QObject::connect inside this class, so a plain connect() here means bringing the unit
    // to the Connected mode. Tests that compare the whole of line().sent right after a click rely
    // on no set-up polls being left in that record.
    void connect()
    {
        rig->connect();
        QCOMPARE(console->mode(), ConsoleMode::Connected);
    }
    // Position 2 has no text of its own, so callers pass an empty string there to keep the later
    // settings at their wire positions; the flag itself is set separately. A list that is too
    // short leaves the remaining fields empty, because value() returns an empty string past the
    // end.
    void fillFields(const QStringList &texts) // in wire order; position 2 is the flag
    {
        for (int position = 0; position < ParameterCount; ++position)
            view->fields[position] = texts.value(position);
    }
    MemoryLine &line() { return ports->line(0); }

    // Owns everything the three pointers below refer to. They are valid only from init() until
    // cleanup() resets the rig.
    std::unique_ptr<ConsoleRig> rig;
    MemoryPorts *ports = nullptr;
    RecordingView *view = nullptr;
    UnitConsole *console = nullptr;
};

void TransferTest::init()
{
    rig = std::make_unique<ConsoleRig>();
    ports = &rig->ports;
    view = &rig->view;
    console = rig->console.get();
    // A fixed time keeps the clock line from depending on when the tests run. The locale is fixed
    // below for the same reason: it decides how a field's text is read, and "12.5" is not the same
    // number everywhere.
    console->currentTime = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)); };
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TransferTest::cleanup()
{
    rig.reset();
    QLocale::setDefault(QLocale::c());
}

// The click sends 'R' and each tick takes one byte. The first five settings are answered with '1',
// which asks for the next; the sixth is not, so six settings leave 'R' and five '1's on the line.
// The third byte goes to the flag and not to a text field.
void TransferTest::downloadFillsFieldsInWireOrder()
{
    connect();
    console->Command3_Click();
    QCOMPARE(line().sent, QByteArray("R"));
    QCOMPARE(view->status, QStringLiteral("0"));
    QCOMPARE(timerInterval(*console, 3), 200);

    // The length is given because these are raw bytes, not text; settings elsewhere in these tests
    // include a zero, where a length taken from the string would stop short.
    const QByteArray settings("\x0b\x16\x01\x2c\x37\x42", 6); // 11 22 1 44 55 66
    for (char byte : settings) {
        line().receive(QByteArray(1, byte));
        console->Timer3_Timer();
    }
    QCOMPARE(line().sent, QByteArray("R11111"));
    QCOMPARE(view->fields[CalibrationVariable], QStringLiteral("11"));
    QCOMPARE(view->fields[LockSignalDelay], QStringLiteral("22"));
    QVERIFY(view->flag);
    QCOMPARE(view->fields[OverspeedAlarm1], QStringLiteral("44"));
    QCOMPARE(view->fields[OverspeedAlarm2], QStringLiteral("55"));
    QCOMPARE(view->fields[LockAtSpeed], QStringLiteral("66"));
    QCOMPARE(view->status, QStringLiteral("Parameters downloaded"));
    QCOMPARE(timerInterval(*console, 3), 0);
    // Back at zero, so the next transfer begins with the first setting.
    QCOMPARE(rig->variables.TransferStep, 0);
    QCOMPARE(view->states, Buttons::Connected);
}

// A tick that finds no byte still uses up its position: it empties that field, acknowledges and
// moves on. Six silent ticks therefore end the download with 0 of 6, and the old field texts and
// the ticked flag set here must all be gone.
void TransferTest::downloadFromSilentUnitReportsIncomplete()
{
    connect();
    fillFields({"1", "2", "", "4", "5", "6"});
    view->flag = true;
    console->Command3_Click();
    for (int i = 0; i < ParameterCount; ++i)
        console->Timer3_Timer();

    QCOMPARE(line().sent, QByteArray("R11111")); // acknowledgements go out all the same
    for (int position : {0, 1, 3, 4, 5})
        QCOMPARE(view->fields[position], QString());
    QVERIFY(!view->flagKnown); // neither ticked nor clear: its byte did not arrive
    QCOMPARE(view->status, QStringLiteral("Download incomplete, 0 of 6 received"));
    QCOMPARE(view->states, Buttons::Connected);
}

void TransferTest::downloadFromUnitThatStopsAfterThreeSettings()
{
    connect();
    console->Command3_Click();
    // The third byte is a real zero, which clears the flag and counts as received. That is why the
    // total is 3 of 6 although the last three ticks find nothing.
    for (char byte : QByteArray("\x07\x08\x00", 3)) {
        line().receive(QByteArray(1, byte));
        console->Timer3_Timer();
    }
    console->Timer3_Timer();
    console->Timer3_Timer();
    console->Timer3_Timer();
    QCOMPARE(view->fields[CalibrationVariable], QStringLiteral("7"));
    QCOMPARE(view->fields[LockSignalDelay], QStringLiteral("8"));
    QVERIFY(!view->flag);
    QCOMPARE(view->fields[OverspeedAlarm1], QString());
    QCOMPARE(view->status, QStringLiteral("Download incomplete, 3 of 6 received"));
}

void TransferTest::downloadStopsSpeedTicksAndBlocksSecondTransfer()
{
    connect();
    QCOMPARE(timerInterval(*console, 1), 1000);
    // Fills the clock line first, so that the check for an empty one after the click shows that
    // the click cleared it.
    console->Timer1_Timer();
    QVERIFY(!view->clock.isEmpty());

    console->Command3_Click();
    QCOMPARE(timerInterval(*console, 1), 0);
    QCOMPARE(view->clock, QString());
    QVERIFY(!view->states.getParameters);
    QVERIFY(!view->states.sendParameters);
    // Reset stays available during a transfer, since it is the user's way to break one off.
    QVERIFY(view->states.reset);
}

void TransferTest::downloadCutShortEmptiesTheFieldsItDidNotReach_data()
{
    QTest::addColumn<int>("received");
    QTest::addColumn<QString>("cut");

    // The three counts lie around the flag at position 2: nothing received, stopped just before
    // the flag, and stopped one setting after it.
    for (const char *cut : {"reset", "port closed", "cable pulled"}) {
        QTest::addRow("%s before any setting", cut) << 0 << cut;
        QTest::addRow("%s after two", cut) << 2 << cut;
        QTest::addRow("%s after four", cut) << 4 << cut;
    }
}

// Fields the download did not reach must not keep what they held before: Send Parameters would
// send those as if they were the unit's settings.
void TransferTest::downloadCutShortEmptiesTheFieldsItDidNotReach()
{
    QFETCH(int, received);
    QFETCH(QString, cut);

    connect();
    // None of these old values matches a byte sent below, so a field that kept its old text cannot
    // pass for a downloaded one.
    fillFields({"91", "92", "", "93", "94", "95"});
    console->Command3_Click();
    const QByteArray settings("\x0b\x16\x01\x2c\x37\x42", 6); // 11 22 1 44 55 66
    for (int position = 0; position < received; ++position) {
        line().receive(settings.mid(position, 1));
        console->Timer3_Timer();
    }
    if (cut == QLatin1String("reset"))
        console->Command6_Click();
    else if (cut == QLatin1String("port closed"))
        rig->port.close();
    else
        line().pull();
    // Whichever way the download is cut short, its ticks must stop; a later tick would go on
    // taking bytes into the fields.
    QCOMPARE(timerInterval(*console, 3), 0);

    const std::array<QString, 6> downloaded{"11", "22", "", "44", "55", "66"};
    // With two received, positions 0 and 1 show 11 and 22 and the rest are empty. With four,
    // positions 0, 1 and 3 show 11, 22 and 44, since the third byte was the flag, and positions 4
    // and 5 are empty.
    for (int position : {0, 1, 3, 4, 5})
        QCOMPARE(view->fields[position], position < received ? downloaded[position] : QString());
    // Positions count from 0, so the flag has arrived only when more than two settings have: 2 > 2
    // is false, 4 > 2 is true.
    QCOMPARE(view->flagKnown, received > ReLockAfterStop);

    // Connected again, Send Parameters refuses the emptied fields: nothing but the new polls.
    if (cut == QLatin1String("port closed"))
        rig->port.openFirstPort();
    line().present = true; // a pulled cable back in: Set Up Remote reopens the port
    connect();
    line().sent.clear();
    console->Command4_Click();
    QCOMPARE(line().sent, QByteArray());
    // Only the last message is compared, because a cut by Reset has already shown its own. With
    // none or two received the flag is unknown as well, yet the message is about the empty text
    // fields.
    QCOMPARE(view->messages.constLast(),
             QStringLiteral("Please enter Integers, in the range 0 to 255"));
}

// Every setting but the re-lock flag arrives: Send Parameters asks for the flag, sends nothing,
// and goes once the user has ticked or cleared the box.
void TransferTest::flagThatDidNotArriveMustBeSetBeforeSending()
{
    connect();
    view->flag = true;
    console->Command3_Click();
    // The empty third entry delivers no byte, so the third tick passes over the flag while the
    // settings after it still land in their own fields.
    for (const QByteArray byte : {"\x0b", "\x16", "", "\x2c", "\x37", "\x42"}) {
        line().receive(byte);
        console->Timer3_Timer();
    }
    QCOMPARE(view->status, QStringLiteral("Download incomplete, 5 of 6 received"));
    QVERIFY(!view->flagKnown);

    line().sent.clear();
    console->Command4_Click();
    QCOMPARE(line().sent, QByteArray());
    QCOMPARE(view->messages,
             QStringList{QStringLiteral("Re Lock after Stop did not arrive from the unit: tick or "
                                        "clear it, or Get Parameters again")});
    QCOMPARE(view->status, QStringLiteral("Error, set Re Lock after Stop"));
    // The selection points at the flag's position, leading the user to the box that needs an
    // answer.
    QCOMPARE(view->selected, int(ReLockAfterStop));
    QCOMPARE(timerInterval(*console, 4), 0);
    QCOMPARE(view->states, Buttons::Connected);

    // Goes through the view's setter, as a user's click would, because writing a value is not
    // enough here: the flag must also count as known again before Send Parameters accepts it.
    view->setReLockAfterStop(false); // the user clears the box
    console->Command4_Click();
    for (int i = 0; i < ParameterCount; ++i)
        console->Timer4_Timer();
    QCOMPARE(line().sent, QByteArray("W\x0b\x16\x00\x2c\x37\x42", 7));
    QCOMPARE(view->status, QStringLiteral("Parameters sent"));
}

// The click sends only 'W'; the settings follow one a tick, so six ticks make seven bytes. Fields
// 10, 20, 40, 50 and 60 go out as 0a, 14, 28, 32 and 3c, with the ticked flag as 01 between 20 and
// 40.
void TransferTest::uploadSendsSevenBytesInWireOrder()
{
    connect();
    fillFields({"10", "20", "", "40", "50", "60"});
    view->flag = true;
    console->Command4_Click();
    QCOMPARE(line().sent, QByteArray("W"));
    QCOMPARE(timerInterval(*console, 4), 125);
    QCOMPARE(view->states, Buttons::Uploading);

    for (int i = 0; i < ParameterCount; ++i)
        console->Timer4_Timer();
    QCOMPARE(line().sent, QByteArray("W\x0a\x14\x01\x28\x32\x3c", 7));
    QCOMPARE(view->status, QStringLiteral("Parameters sent"));
    QCOMPARE(timerInterval(*console, 4), 0);
    QCOMPARE(view->states, Buttons::Connected);

    view->flag = false;
    line().sent.clear();
    console->Command4_Click();
    for (int i = 0; i < ParameterCount; ++i)
        console->Timer4_Timer();
    // Index 0 is the 'W', so the setting at position 2 is byte 3. A cleared flag is sent as the
    // byte 0, not left out.
    QCOMPARE(line().sent.at(1 + ReLockAfterStop), '\0');
}

// A half goes to the even neighbour: 12.5 becomes 12 (0c) but 13.5 becomes 14 (0e). Blanks around
// a number are ignored, and 0 and 255, the two ends of the range, are both accepted.
void TransferTest::uploadRoundsHalvesToEven()
{
    connect();
    fillFields({"12.5", "13.5", "", " 7 ", "0", "255"});
    console->Command4_Click();
    for (int i = 0; i < ParameterCount; ++i)
        console->Timer4_Timer();
    QCOMPARE(line().sent, QByteArray("W\x0c\x0e\x00\x07\x00\xff", 7));
}

void TransferTest::uploadRefusesBadFields_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString byteMessage = QStringLiteral("Please enter 8 bit integer, 0 to 255");
    const QString integerMessage = QStringLiteral("Please enter Integers, in the range 0 to 255");
    QTest::newRow("300") << int(CalibrationVariable) << "300" << byteMessage;
    QTest::newRow("256") << int(LockAtSpeed) << "256" << byteMessage;
    QTest::newRow("-1") << int(OverspeedAlarm1) << "-1" << byteMessage;
    // The range is checked after rounding: 255.5 lies halfway between 255 and 256, and the even
    // one no longer fits a byte.
    QTest::newRow("255.5 rounds to 256") << int(LockSignalDelay) << "255.5" << byteMessage;
    QTest::newRow("letters") << int(CalibrationVariable) << "abc" << integerMessage;
    QTest::newRow("empty") << int(OverspeedAlarm1) << "" << integerMessage;
    QTest::newRow("trailing letters") << int(OverspeedAlarm2) << "4abc" << integerMessage;
    // A number too large for 32 bits gets the message for text that is no integer, not the one for
    // a number outside 0 to 255.
    QTest::newRow("1e10 beyond 32 bits") << int(LockAtSpeed) << "1e10" << integerMessage;
    QTest::newRow("11 digits") << int(LockSignalDelay) << "99999999999" << integerMessage;
}

void TransferTest::uploadRefusesBadFields()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, message);

    connect();
    console->Timer1_Timer();
    fillFields({"1", "2", "", "3", "4", "5"});
    // One bad field among valid ones, so exactly one message may appear and the selection must
    // name this position.
    view->fields[position] = text;
    console->Command4_Click();

    QCOMPARE(line().sent, QByteArray()); // not even the 'W'
    QCOMPARE(view->messages, QStringList{message});
    QCOMPARE(view->status, QStringLiteral("Error, enter 0 to 255"));
    QCOMPARE(view->selected, position);
    QCOMPARE(timerInterval(*console, 4), 0);
    QCOMPARE(view->states, Buttons::Connected);
    QCOMPARE(timerInterval(*console, 1), 1000); // nothing was transferred, speed ticks go on
}

// All six values are taken when the button is clicked. After the first tick two waiting fields and
// the flag are changed, one of them to text that would be refused, and the bytes are still the 2,
// 0 and 5 of the click. The loop starts at 1 because one tick has already run.
void TransferTest::uploadSendsValuesTakenAtTheClick()
{
    connect();
    fillFields({"1", "2", "", "3", "4", "5"});
    console->Command4_Click();
    console->Timer4_Timer();
    view->fields[LockSignalDelay] = QStringLiteral("99");
    view->fields[LockAtSpeed] = QStringLiteral("junk");
    view->flag = true;
    for (int i = 1; i < ParameterCount; ++i)
        console->Timer4_Timer();
    QCOMPARE(line().sent, QByteArray("W\x01\x02\x00\x03\x04\x05", 7));
    QCOMPARE(view->status, QStringLiteral("Parameters sent"));
}

// A cable pulled while the last setting is handed over ends the upload as lost, and the status
// line keeps saying so.
void TransferTest::cablePulledWhileTheLastSettingLeavesSaysLost()
{
    connect();
    fillFields({"1", "2", "", "3", "4", "5"});
    console->Command4_Click();
    // Five ticks send everything but the last setting, so the pull set up below strikes exactly
    // while the sixth byte is waited for.
    for (int i = 0; i < ParameterCount - 1; ++i)
        console->Timer4_Timer();
    line().holdWrites = true; // the last byte waits in the driver, and is waited for
    line().pulledWhileWaited = true;
    console->Timer4_Timer();
    QCOMPARE(view->status, QStringLiteral("Port 1 lost, check the cable"));
    QCOMPARE(timerInterval(*console, 4), 0);
    QCOMPARE(view->states, Buttons::StartUp);
}

// A download stopped after two ticks leaves the step at 2. If the next transfer went on from
// there, the upload's first byte after 'W' would be the flag; it must be 01, the first field. The
// fields are filled anew because the silent ticks emptied the first two and the cut emptied the
// others.
void TransferTest::transfersAlwaysStartAtTheFirstSetting()
{
    connect();
    console->Command3_Click();
    console->Timer3_Timer();
    console->Timer3_Timer();
    QCOMPARE(rig->variables.TransferStep, 2);
    console->Command6_Click(); // Reset stops the download midway
    connect();

    fillFields({"1", "2", "", "3", "4", "5"});
    view->setReLockAfterStop(false); // it did not arrive: the user sets it
    console->Command4_Click();
    console->Timer4_Timer();
    QCOMPARE(line().sent, QByteArray("W\x01"));
}

void TransferTest::resetMidTransferThenFullDownload_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("ticks");

    // Stops a transfer after its first setting, right after the flag, and one setting before the
    // end.
    for (int ticks : {1, 3, 5}) {
        QTest::addRow("download, reset after %d", ticks) << false << ticks;
        QTest::addRow("upload, reset after %d", ticks) << true << ticks;
    }
}

void TransferTest::resetMidTransferThenFullDownload()
{
    QFETCH(bool, upload);
    QFETCH(int, ticks);

    connect();
    fillFields({"1", "2", "", "3", "4", "5"});
    if (upload)
        console->Command4_Click();
    else
        console->Command3_Click();
    for (int i = 0; i < ticks; ++i) {
        if (upload) {
            console->Timer4_Timer();
        } else {
            // The broken-off download gets 100, 101 and so on, values that do not occur in the
            // second one, so any that stayed behind would show in the fields.
            line().receive(QByteArray(1, char(100 + i)));
            console->Timer3_Timer();
        }
    }
    console->Command6_Click();
    connect();

    // The next Get Parameters reads all six settings, from the first, into the right fields.
    console->Command3_Click();
    const QByteArray settings("\x0b\x16\x02\x2c\x37\x42", 6); // 11 22 2 44 55 66
    for (char byte : settings) {
        line().receive(QByteArray(1, byte));
        console->Timer3_Timer();
    }
    QCOMPARE(line().sent, QByteArray("\x52\x31\x31\x31\x31\x31")); // 'R', five '1'
    const std::array<QString, 6> expected{"11", "22", "", "44", "55", "66"};
    for (int position : {0, 1, 3, 4, 5})
        QCOMPARE(view->fields[position], expected[position]);
    QVERIFY(view->flag);
    QCOMPARE(view->status, QStringLiteral("Parameters downloaded"));
    QCOMPARE(timerInterval(*console, 3), 0);
}

void TransferTest::flagByteReadAsOneOrMoreAndSentBackAsOne_data()
{
    QTest::addColumn<int>("received");
    QTest::addColumn<bool>("checked");

    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << true;
    // 255 does not fit a signed char as a positive number; it must still be read as 1 or more and
    // tick the box.
    QTest::newRow("255") << 255 << true;
}

void TransferTest::flagByteReadAsOneOrMoreAndSentBackAsOne()
{
    QFETCH(int, received);
    QFETCH(bool, checked);

    connect();
    // Starts from the opposite state, so the check passes only if the received byte changed the
    // flag.
    view->flag = !checked;
    console->Command3_Click();
    for (int byte : {10, 20, received, 40, 50, 60}) {
        line().receive(QByteArray(1, char(byte)));
        console->Timer3_Timer();
    }
    QCOMPARE(view->flag, checked);

    // The downloaded settings are now sent back untouched. A flag that arrived as 2 or 255 goes
    // out as 1, while the other five bytes return as they came.
    line().sent.clear();
    console->Command4_Click();
    for (int i = 0; i < ParameterCount; ++i)
        console->Timer4_Timer();
    // 'W', then the settings with the flag as exactly 0 or 1.
    QCOMPARE(line().sent, (QByteArray("\x57\x0a\x14", 3) + char(checked ? 1 : 0) +
                           QByteArray("\x28\x32\x3c", 3)));
}

void TransferTest::uploadReadsFieldsInTheUsersLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sent"); // -1: refused, nothing goes out
    QTest::addColumn<QString>("message");

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QString byteMessage = QStringLiteral("Please enter 8 bit integer, 0 to 255");
    const QString integerMessage = QStringLiteral("Please enter Integers, in the range 0 to 255");
    // A thousands separator makes "1.000" a thousand to a German user, however it starts.
    QTest::newRow("de_DE 1.000") << de << "1.000" << -1 << byteMessage;
    QTest::newRow("de_DE 12,5") << de << "12,5" << 12 << QString();
    // 13 and not 14: in the German locale the reading stops at the comma, so the fraction is
    // dropped. The row with 12,5 could not tell this from rounding to even, which also gives 12.
    QTest::newRow("de_DE 13,5") << de << "13,5" << 13 << QString();
    QTest::newRow("de_DE 7") << de << "7" << 7 << QString();
    // The same text is one with three decimals to an American user, so it is sent as 1.
    QTest::newRow("en_US 1.000") << us << "1.000" << 1 << QString();
    // Here the comma separates thousands and stands in the wrong place, so the text is no number
    // at all.
    QTest::newRow("en_US 12,5") << us << "12,5" << -1 << integerMessage;
    QTest::newRow("en_US 12.5") << us << "12.5" << 12 << QString();
}

void TransferTest::uploadReadsFieldsInTheUsersLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(int, sent);
    QFETCH(QString, message);

    // Replaces the locale init() chose; it must be in place before the click, which is when the
    // fields are read. cleanup() puts the C locale back.
    QLocale::setDefault(locale);
    connect();
    fillFields({"1", "2", "", "3", "4", "5"});
    view->fields[OverspeedAlarm1] = text;
    console->Command4_Click();
    // A refused click never starts timer 4, so the loop then runs no tick and the line stays
    // empty. An accepted one runs until the sixth setting stops the timer.
    for (int i = 0; i < ParameterCount && timerInterval(*console, 4) != 0; ++i)
        console->Timer4_Timer();
    if (sent < 0) {
        QCOMPARE(line().sent, QByteArray());
        QCOMPARE(view->messages, QStringList{message});
        QCOMPARE(view->status, QStringLiteral("Error, enter 0 to 255"));
    } else {
        QCOMPARE(line().sent,
                 QByteArray("\x57\x01\x02\x00", 4) + char(sent) + QByteArray("\x04\x05", 2));
        QCOMPARE(view->messages, QStringList());
        QCOMPARE(view->status, QStringLiteral("Parameters sent"));
    }
}

void TransferTest::staleBytesAreClearedBeforeEachCommand_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("Set Up Remote") << "setup";
    QTest::newRow("Get Parameters") << "download";
    QTest::newRow("Get Speed") << "speed";
}

void TransferTest::staleBytesAreClearedBeforeEachCommand()
{
    QFETCH(QString, command);

    // A byte left waiting from before the click: an old 'C' (67) would connect a unit that never
    // answered, or shift every downloaded setting by one field.
    if (command == QLatin1String("setup")) {
        line().receive(QByteArray(1, char(67)));
        console->Command1_Click();
        for (int tick = 0; tick < 4; ++tick)
            console->Timer2_Timer(); // the unit stays silent
        // A poll goes out on every second tick and the tick after it looks for the reply, so four
        // silent ticks make two polls. Had the old 'C' been accepted, the console would have left
        // the set-up and started the speed ticks.
        QCOMPARE(line().sent, QByteArray("\x31\x31", 2));
        QCOMPARE(view->status, QStringLiteral("Trying to connect"));
        QCOMPARE(console->mode(), ConsoleMode::SettingUp);
        QCOMPARE(timerInterval(*console, 1), 0);
    } else if (command == QLatin1String("download")) {
        connect();
        // Put on the line after connecting but before the click, so it is Get Parameters that has
        // to discard it.
        line().receive(QByteArray(1, char(67)));
        console->Command3_Click();
        for (int byte : {11, 22, 0, 44, 55, 66}) {
            line().receive(QByteArray(1, char(byte)));
            console->Timer3_Timer();
        }
        QCOMPARE(view->fields[CalibrationVariable], QStringLiteral("11"));
        QCOMPARE(view->fields[LockSignalDelay], QStringLiteral("22"));
        QVERIFY(!view->flag);
        QCOMPARE(view->fields[OverspeedAlarm1], QStringLiteral("44"));
        QCOMPARE(view->fields[OverspeedAlarm2], QStringLiteral("55"));
        QCOMPARE(view->fields[LockAtSpeed], QStringLiteral("66"));
    } else {
        line().receive(QByteArray(1, char(67)));
        console->Command5_Click();
        // Without the clearing, this tick would show the old byte as 67 mph.
        console->Timer1_Timer(); // nothing new came
        QCOMPARE(view->speed, QStringLiteral("0 mph"));
        QCOMPARE(view->frequency, QStringLiteral("0 Hz"));
        QCOMPARE(rig->variables.LastSpeed, 0);
        line().receive(QByteArray(1, char(30)));
        console->Timer1_Timer();
        QCOMPARE(view->speed, QStringLiteral("30 mph"));
    }
}

// The frequency is the speed times 2.2 with the fraction cut off. The level matches the speed as a
// percentage of 140 mph, rounded to the nearest whole number: 60 gives 42.86, so 43. It is not
// held at 100, as 255 mph gives 182.
void TransferTest::speedTickShowsMphHertzAndLevel_data()
{
    QTest::addColumn<int>("mph");
    QTest::addColumn<QString>("hertz");
    QTest::addColumn<int>("level");

    QTest::newRow("1") << 1 << "2 Hz" << 1;
    // x 2.2 with a fraction of .5 or more: the frequency is cut down, never rounded.
    QTest::newRow("3: 6.6 Hz") << 3 << "6 Hz" << 2;
    QTest::newRow("8: 17.6 Hz") << 8 << "17 Hz" << 6;
    QTest::newRow("254: 558.8 Hz") << 254 << "558 Hz" << 181;
    QTest::newRow("60") << 60 << "132 Hz" << 43;
    QTest::newRow("100") << 100 << "220 Hz" << 71;
    QTest::newRow("140") << 140 << "308 Hz" << 100;
    QTest::newRow("255") << 255 << "561 Hz" << 182;
}

void TransferTest::speedTickShowsMphHertzAndLevel()
{
    QFETCH(int, mph);
    QFETCH(QString, hertz);
    QFETCH(int, level);

    // No set-up comes first: Get Speed starts the one-second ticks by itself.
    console->Command5_Click();
    QCOMPARE(view->status, QStringLiteral("Receiving speed data 0"));
    QCOMPARE(timerInterval(*console, 1), 1000);
    line().receive(QByteArray(1, char(mph)));
    console->Timer1_Timer();
    QCOMPARE(view->speed, QStringLiteral("%1 mph").arg(mph));
    QCOMPARE(view->frequency, hertz);
    QCOMPARE(view->meterCalls,
             (QStringList{QStringLiteral("clear"), QStringLiteral("level %1").arg(level)}));
    QCOMPARE(rig->variables.LastSpeed, mph);
}

// A tick without a byte records SioNoData as the reading but goes on showing the last speed, and
// redraws the meter at the same level. Before the first byte that last speed is 0.
void TransferTest::speedTickWithoutByteKeepsTheSpeed()
{
    console->Command5_Click();
    console->Timer1_Timer(); // right after start: nothing came yet
    QCOMPARE(view->speed, QStringLiteral("0 mph"));
    QCOMPARE(view->frequency, QStringLiteral("0 Hz"));
    QCOMPARE(view->meterCalls.last(), QStringLiteral("level 0"));
    QCOMPARE(rig->variables.SpeedReading, SioNoData);

    line().receive(QByteArray(1, char(60)));
    console->Timer1_Timer();
    view->meterCalls.clear();
    console->Timer1_Timer();
    QCOMPARE(view->speed, QStringLiteral("60 mph"));
    QCOMPARE(view->frequency, QStringLiteral("132 Hz"));
    QCOMPARE(view->meterCalls, (QStringList{QStringLiteral("clear"), QStringLiteral("level 43")}));
}

// Bytes that arrive together wait in the receive buffer, and a tick takes just one. Three speeds
// therefore need three ticks, and the fourth finds nothing and repeats 30 mph.
void TransferTest::burstIsShownOnePerTickOldestFirst()
{
    console->Command5_Click();
    line().receive(QByteArray("\x0a\x14\x1e", 3));
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        console->Timer1_Timer();
        shown << view->speed;
    }
    QCOMPARE(shown, (QStringList{"10 mph", "20 mph", "30 mph", "30 mph"}));
}

// A zero byte is a reading and must not be taken for an empty line: it replaces the 60, where a
// tick without data would keep it.
void TransferTest::zeroAfterASpeedShowsZero()
{
    console->Command5_Click();
    line().receive(QByteArray("\x3c\x00", 2)); // 60 mph, then standing still
    console->Timer1_Timer();
    QCOMPARE(view->speed, QStringLiteral("60 mph"));
    view->meterCalls.clear();
    console->Timer1_Timer();
    QCOMPARE(view->speed, QStringLiteral("0 mph"));
    QCOMPARE(view->frequency, QStringLiteral("0 Hz"));
    QCOMPARE(view->meterCalls, (QStringList{QStringLiteral("clear"), QStringLiteral("level 0")}));
    QCOMPARE(rig->variables.LastSpeed, 0);
}

void TransferTest::clockLineAfterATick_data()
{
    QTest::addColumn<QString>("locale");
    // The long time without the time-zone name, two blanks, the short date: the time comes first,
    // since the box shows the start of the line. Qt 6.4 and 6.8 word the zone differently (t,
    // tttt) but agree on the rest, which is written out here, not asked of QLocale.
    QTest::addColumn<QString>("expected");

    QTest::newRow("en_US") << "en_US"
                           << "9:05:07 AM  12/16/26";
    QTest::newRow("de_DE") << "de_DE"
                           << "09:05:07  16.12.26";
    QTest::newRow("en_GB") << "en_GB"
                           << "09:05:07  16/12/2026";
    QTest::newRow("fi_FI") << "fi_FI"
                           << "9.05.07  16.12.2026";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "09:05:07  2026/12/16";
}

// The clock line after a speed tick at 09:05:07 on 16 December 2026, in the user's locale.
void TransferTest::clockLineAfterATick()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Built from the row's name and made the default, since the console writes the clock line in
    // the default locale.
    const QLocale user(locale);
    QLocale::setDefault(user);
    // UTC is given outright so that the zone name the long format adds is known, whatever zone the
    // machine runs in; the last check looks for it to show there was a name to leave out.
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 5, 7), QTimeZone::utc());
    console->currentTime = [when] { return when; };

    console->Command5_Click();
    console->Timer1_Timer();
    QCOMPARE(view->clock, expected);
    // The locale's own long time names the zone, which the line leaves out.
    QVERIFY2(user.toString(when, user.timeFormat(QLocale::LongFormat)).contains(u"UTC"),
             "the long format names the zone");
}

// No window system is needed, as the view only records what it is told. The .moc file is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TransferTest)
#include "test_transfer.moc"
