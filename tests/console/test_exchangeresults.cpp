// How every exchange of the console can end, as the value it announces: one row per way, ticked
// by hand on an in-memory line (no real time). Each row lists every result announced from the
// start of the run, so that an end announced twice, or not at all, fails as surely as a wrong one;
// the status line is checked to say what the first result of the last event says.

#include <QtTest>

#include "console/Pacing.h"
#include "console/UnitConsole.h"
#include "serial/Sio.h"
#include "support/ConsoleRig.h"
#include "testing/MemorySerialDevice.h"

using namespace UnitProtocol;
using Exchange = ExchangeResult::Exchange;
using Ending = ExchangeResult::Ending;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// an exchange is added. A value outside the enumerators falls through to "?", which no expected
// list contains, so its row fails.
QString nameOf(Exchange exchange)
{
    switch (exchange) {
    case Exchange::SetUp:
        return QStringLiteral("set-up");
    case Exchange::Download:
        return QStringLiteral("download");
    case Exchange::Upload:
        return QStringLiteral("upload");
    case Exchange::Reset:
        return QStringLiteral("reset");
    case Exchange::Speed:
        return QStringLiteral("speed");
    case Exchange::Connection:
        return QStringLiteral("connection");
    }
    return QStringLiteral("?");
}

// These words are part of the expected strings in the table below, so changing one here means
// changing the rows that use it.
QString nameOf(Ending ending)
{
    switch (ending) {
    case Ending::Done:
        return QStringLiteral("done");
    case Ending::GaveUp:
        return QStringLiteral("gave-up");
    case Ending::Incomplete:
        return QStringLiteral("incomplete");
    case Ending::Stopped:
        return QStringLiteral("stopped");
    case Ending::PortClosed:
        return QStringLiteral("port-closed");
    case Ending::PortLost:
        return QStringLiteral("port-lost");
    case Ending::WriteFailed:
        return QStringLiteral("write-failed");
    case Ending::Stalled:
        return QStringLiteral("stalled");
    case Ending::LineNoise:
        return QStringLiteral("line-noise");
    case Ending::PortNotOpen:
        return QStringLiteral("port-not-open");
    case Ending::PortNotBack:
        return QStringLiteral("port-not-back");
    }
    return QStringLiteral("?");
}

// "download port-closed 2": the exchange, how it ended and its count.
QString describe(const ExchangeResult &result)
{
    // Only three members go into the text. The port number is compared separately in the test
    // loop, and the settings, the cleared code and the port problem have tests of their own.
    return nameOf(result.exchange) + u' ' + nameOf(result.ending) + u' ' +
           QString::number(result.count);
}

// The third value is the re-lock flag, so it is 1. The values are all below 128 and survive the
// conversion to a single char in unitSends.
const UnitParameters Settings = {120, 5, 1, 70, 85, 15};

// Set Up Remote with a unit that answers the first poll.
void connectUnit(ConsoleRig &rig)
{
    // Announces "set-up done 1" and leaves the speed ticks running, which is why a transfer or a
    // reset after it first announces "speed stopped 0".
    rig.connect();
}

// The unit sends setting `position`, as it does in answer to the byte before it.
void unitSends(ConsoleRig &rig, int position)
{
    // The constructor takes a length and a fill character, so this is one byte holding the
    // setting, not its digits. The position must be below ParameterCount.
    rig.line().receive(QByteArray(1, char(Settings[position])));
}

// Get Parameters with a unit that sends the first `count` of its six settings, one a tick.
void download(ConsoleRig &rig, int count)
{
    connectUnit(rig);
    rig.console->Command3_Click();
    // All six ticks run even when the unit falls silent, because the download is judged at its
    // last tick. With a count of 4, ticks 0 to 3 take 120, 5, 1 and 70, ticks 4 and 5 find
    // nothing, and the result is "incomplete 4".
    for (int tick = 0; tick < ParameterCount; ++tick) {
        // The byte has to be waiting before the tick, since the tick is what takes it from the
        // line.
        if (tick < count)
            unitSends(rig, tick);
        rig.console->Timer3_Timer();
    }
}

// Get Parameters, then `ticks` settings taken.
void downloadPart(ConsoleRig &rig, int ticks)
{
    connectUnit(rig);
    rig.console->Command3_Click();
    // With fewer than six ticks the download is still running on return, so the caller decides how
    // it ends. A sixth tick would end it here, and a seventh would index past the settings.
    for (int tick = 0; tick < ticks; ++tick) {
        unitSends(rig, tick);
        rig.console->Timer3_Timer();
    }
}

// The program is held up longer than a frame allows before its next tick.
void stall(ConsoleRig &rig)
{
    // Only the clock moves; the caller must still run a tick for the delay to be noticed. The
    // extra millisecond matters because a gap of exactly the limit is still accepted.
    rig.clockMs += Pacing::FrameGapLimitMs + 1;
}

// Send Parameters, then `ticks` settings sent.
void uploadPart(ConsoleRig &rig, int ticks)
{
    connectUnit(rig);
    // Starts from the given values instead of the window's fields. With zero ticks the request has
    // gone out but no setting has, which is the state the row for a late first setting needs.
    rig.console->startUpload(Settings);
    for (int tick = 0; tick < ticks; ++tick)
        rig.console->Timer4_Timer();
}

// A set-up that has polled once.
void settingUp(ConsoleRig &rig)
{
    // The click alone sends no poll; the first tick does. That single poll is the 1 in results
    // such as "set-up port-closed 1".
    rig.console->Command1_Click();
    rig.console->Timer2_Timer();
}

void closePort(ConsoleRig &rig)
{
    rig.port.close(); // as a new number in the Ports window does
}

void pull(ConsoleRig &rig)
{
    // Where something is running, the rows call no tick after this, so the end has to be announced
    // by the time the call returns. With nothing running, a pull announces nothing by itself.
    rig.line().pull();
}

void noWrites(ConsoleRig &rig)
{
    // The port stays open, so nothing ends until the console next tries to write. The setting
    // lasts for the life of the rig, and each row builds a new one.
    rig.line().writable = false;
}

using Scenario = std::function<void(ConsoleRig &)>;

} // namespace

// Lets QtTest hold a scenario in a data column. The macro has to stand outside any namespace, so
// it comes after the unnamed one is closed.
Q_DECLARE_METATYPE(Scenario)

class ExchangeResultsTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs this table with the test of the same name without the _data suffix and runs
    // that test once per row, so the two must be renamed together.
    void everyWayAnExchangeEnds_data();
    void everyWayAnExchangeEnds();
    void downloadCarriesWhatArrived();
    void resetDoneCarriesTheClearedCode();
    void lostPortThatIsNotBackSaysWhatThePortOwnerSays();
};

void ExchangeResultsTest::everyWayAnExchangeEnds_data()
{
    // Each row streams its values in the order of these columns, and a value's type must match its
    // column exactly. That is why the lambdas are wrapped in Scenario: a bare lambda has a type of
    // its own.
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("status");

    const QStringList connected = {QStringLiteral("set-up done 1")};
    // The list is taken by value, so appending to it leaves the shared lists as they were for the
    // next rows.
    const auto plus = [](QStringList list, const QStringList &more) { return list << more; };
    // Connected, then the speed ticks stopped by Get or Send Parameters.
    const QStringList transferring = plus(connected, {QStringLiteral("speed stopped 0")});

    // Set-up.
    QTest::newRow("set-up done") << Scenario(connectUnit) << connected
                                 << QStringLiteral("Connected ");
    // No answer is ever put on the line. Ticking for twice the allowed attempts shows that the
    // ticks after giving up announce nothing more: the list holds one result, with 50 polls.
    QTest::newRow("set-up gave up") << Scenario([](ConsoleRig &rig) {
        rig.console->Command1_Click();
        for (int tick = 0; tick < 2 * UnitConsole::MaxConnectAttempts; ++tick)
            rig.console->Timer2_Timer();
    }) << QStringList{QStringLiteral("set-up gave-up 50")}
                                    << QStringLiteral("Error connecting did you cycle power?");
    // The set-up has not succeeded yet, so there is no connection to end and the list holds the
    // set-up alone.
    QTest::newRow("set-up, port closed") << Scenario([](ConsoleRig &rig) {
        settingUp(rig);
        closePort(rig);
    }) << QStringList{QStringLiteral("set-up port-closed 1")}
                                         << QStringLiteral("Set-up stopped: port 1 closed");
    // A lost port has one status text whatever was running, unlike a closed port, whose text names
    // the exchange it stopped.
    QTest::newRow("set-up, port lost") << Scenario([](ConsoleRig &rig) {
        settingUp(rig);
        pull(rig);
    }) << QStringList{QStringLiteral("set-up port-lost 1")}
                                       << QStringLiteral("Port 1 lost, check the cable");
    // Writing is switched off between the click and the first tick, so the first poll is the one
    // that fails. A poll that was not written is not counted, hence 0.
    QTest::newRow("set-up, poll not written")
        << Scenario([](ConsoleRig &rig) {
               rig.console->Command1_Click();
               noWrites(rig);
               rig.console->Timer2_Timer();
           })
        << QStringList{QStringLiteral("set-up write-failed 0")}
        << QStringLiteral("Set-up stopped: could not write to port 1");
    // The reset first ends the running set-up, then sends its own two bytes, which are the 2 in
    // "reset done 2". The status line is left with the reset's message.
    QTest::newRow("set-up, stopped by Reset") << Scenario([](ConsoleRig &rig) {
        settingUp(rig);
        rig.console->Command6_Click();
    }) << QStringList{QStringLiteral("set-up stopped 1"), QStringLiteral("reset done 2")}
                                              << QStringLiteral("Reset sent to remote 0");
    // Nothing is running when the port closes, so the close announces nothing. The only result
    // comes from the click that finds the port shut.
    QTest::newRow("set-up, port not open")
        << Scenario([](ConsoleRig &rig) {
               closePort(rig);
               rig.console->Command1_Click();
           })
        << QStringList{QStringLiteral("set-up port-not-open 0")}
        << QStringLiteral("Port 1 is not open: see Options, Com Ports");

    // Download.
    QTest::newRow("download done")
        << Scenario([](ConsoleRig &rig) { download(rig, ParameterCount); })
        << plus(transferring, {QStringLiteral("download done 6")})
        << QStringLiteral("Parameters downloaded");
    // No connection result follows: a unit that falls silent ends the reading but not the link.
    QTest::newRow("download incomplete")
        << Scenario([](ConsoleRig &rig) { download(rig, 4); })
        << plus(transferring, {QStringLiteral("download incomplete 4")})
        << QStringLiteral("Download incomplete, 4 of 6 received");
    // One event, two results: the transfer ends first, then the connection it ran on. There is no
    // speed result because Get Parameters had already stopped those ticks.
    QTest::newRow("download, port closed")
        << Scenario([](ConsoleRig &rig) {
               downloadPart(rig, 2);
               closePort(rig);
           })
        << plus(transferring, {QStringLiteral("download port-closed 2"),
                               QStringLiteral("connection port-closed 0")})
        << QStringLiteral("Download incomplete, 2 of 6 received: port 1 closed");
    QTest::newRow("download, port lost")
        << Scenario([](ConsoleRig &rig) {
               downloadPart(rig, 3);
               pull(rig);
           })
        << plus(transferring,
                {QStringLiteral("download port-lost 3"), QStringLiteral("connection port-lost 0")})
        << QStringLiteral("Port 1 lost, check the cable");
    // The second tick finds no byte waiting but still tries to write, and that write fails. The
    // count stays at the one setting already taken.
    QTest::newRow("download, acknowledgement not written")
        << Scenario([](ConsoleRig &rig) {
               downloadPart(rig, 1);
               noWrites(rig);
               rig.console->Timer3_Timer();
           })
        << plus(transferring, {QStringLiteral("download write-failed 1"),
                               QStringLiteral("connection write-failed 0")})
        << QStringLiteral("Download incomplete, 1 of 6 received: could not write to port 1");
    // The request itself fails, so no setting can have come. The speed ticks are stopped before
    // the write is tried, which is why "speed stopped 0" still leads the list.
    QTest::newRow("download, request not written")
        << Scenario([](ConsoleRig &rig) {
               connectUnit(rig);
               noWrites(rig);
               rig.console->Command3_Click();
           })
        << plus(transferring, {QStringLiteral("download write-failed 0"),
                               QStringLiteral("connection write-failed 0")})
        << QStringLiteral("Download incomplete, 0 of 6 received: could not write to port 1");
    // Reset ends the link as well as the transfer, so the download, the connection and the reset
    // each announce a result, in that order.
    QTest::newRow("download, stopped by Reset")
        << Scenario([](ConsoleRig &rig) {
               downloadPart(rig, 2);
               rig.console->Command6_Click();
           })
        << plus(transferring,
                {QStringLiteral("download stopped 2"), QStringLiteral("connection stopped 0"),
                 QStringLiteral("reset done 2")})
        << QStringLiteral("Reset sent to remote 0");
    // The third setting is waiting when the late tick runs, so it is taken and counted: 2 + 1 = 3.
    // Only its acknowledgement is held back, and the connection stays.
    QTest::newRow("download, acknowledgement late")
        << Scenario([](ConsoleRig &rig) {
               downloadPart(rig, 2);
               stall(rig);
               unitSends(rig, 2);
               rig.console->Timer3_Timer();
           })
        << plus(transferring, {QStringLiteral("download stalled 3")})
        << QStringLiteral(
               "Download interrupted after 3 of 6: the unit kept its settings, read again");
    // The third setting and the stray byte are both waiting at one tick, and the console cannot
    // tell which is the setting. The count is 0, not 2, because the settings taken earlier are
    // refused with the rest.
    QTest::newRow("download, a stray byte")
        << Scenario([](ConsoleRig &rig) {
               downloadPart(rig, 2);
               unitSends(rig, 2);
               rig.line().receive("\x99");
               rig.console->Timer3_Timer();
           })
        << plus(transferring, {QStringLiteral("download line-noise 0")})
        << QStringLiteral("Download refused, noise on the line: read again");
    // Here a single byte is waiting, so the line error alone causes the refusal. The four settings
    // already taken are dropped and the count is 0.
    QTest::newRow("download, a line error")
        << Scenario([](ConsoleRig &rig) {
               downloadPart(rig, 4);
               rig.line().garble();
               unitSends(rig, 4);
               rig.console->Timer3_Timer();
           })
        << plus(transferring, {QStringLiteral("download line-noise 0")})
        << QStringLiteral("Download refused, noise on the line: read again");
    // The loss comes while nothing is running and is not announced. The click then reports it as
    // the download's own ending, with no connection result because no set-up was made.
    QTest::newRow("download, port lost before") << Scenario([](ConsoleRig &rig) {
        pull(rig);
        rig.console->Command3_Click();
    }) << QStringList{QStringLiteral("download port-lost 0")}
                                                << QStringLiteral("Port 1 lost, check the cable");
    QTest::newRow("download, port not open")
        << Scenario([](ConsoleRig &rig) {
               closePort(rig);
               rig.console->Command3_Click();
           })
        << QStringList{QStringLiteral("download port-not-open 0")}
        << QStringLiteral("Port 1 is not open: see Options, Com Ports");

    // Upload.
    QTest::newRow("upload done") << Scenario([](ConsoleRig &rig) {
        // The sixth tick sends the last setting and ends the upload. The count covers settings
        // only, so the request that opened the frame is not in it.
        uploadPart(rig, ParameterCount);
    }) << plus(transferring, {QStringLiteral("upload done 6")})
                                 << QStringLiteral("Parameters sent");
    QTest::newRow("upload, port closed")
        << Scenario([](ConsoleRig &rig) {
               uploadPart(rig, 3);
               closePort(rig);
           })
        << plus(transferring, {QStringLiteral("upload port-closed 3"),
                               QStringLiteral("connection port-closed 0")})
        << QStringLiteral("Upload incomplete, 3 of 6 sent: port 1 closed");
    QTest::newRow("upload, port lost")
        << Scenario([](ConsoleRig &rig) {
               uploadPart(rig, 4);
               pull(rig);
           })
        << plus(transferring,
                {QStringLiteral("upload port-lost 4"), QStringLiteral("connection port-lost 0")})
        << QStringLiteral("Port 1 lost, check the cable");
    // Two settings went out and the third write fails. The failed one is not counted, and the
    // failure takes the connection down too.
    QTest::newRow("upload, setting not written")
        << Scenario([](ConsoleRig &rig) {
               uploadPart(rig, 2);
               noWrites(rig);
               rig.console->Timer4_Timer();
           })
        << plus(transferring, {QStringLiteral("upload write-failed 2"),
                               QStringLiteral("connection write-failed 0")})
        << QStringLiteral("Upload incomplete, 2 of 6 sent: could not write to port 1");
    // The gap is measured from the request as well as from a setting, so even the first setting
    // can be too late. Nothing but the request was sent, hence 0.
    QTest::newRow("upload, first setting late")
        << Scenario([](ConsoleRig &rig) {
               uploadPart(rig, 0);
               stall(rig);
               rig.console->Timer4_Timer();
           })
        << plus(transferring, {QStringLiteral("upload stalled 0")})
        << QStringLiteral("Upload interrupted after 0 of 6: the unit may hold a mix, send again");
    // The first setting has gone out when the clock jumps, so the count is 1. As with a late
    // download, the connection is not ended.
    QTest::newRow("upload, a setting late")
        << Scenario([](ConsoleRig &rig) {
               uploadPart(rig, 1);
               stall(rig);
               rig.console->Timer4_Timer();
           })
        << plus(transferring, {QStringLiteral("upload stalled 1")})
        << QStringLiteral("Upload interrupted after 1 of 6: the unit may hold a mix, send again");
    // The order matches a reset during a download. The 1 is the setting already sent, while the 2
    // counts the reset's own bytes.
    QTest::newRow("upload, stopped by Reset")
        << Scenario([](ConsoleRig &rig) {
               uploadPart(rig, 1);
               rig.console->Command6_Click();
           })
        << plus(transferring,
                {QStringLiteral("upload stopped 1"), QStringLiteral("connection stopped 0"),
                 QStringLiteral("reset done 2")})
        << QStringLiteral("Reset sent to remote 0");
    QTest::newRow("upload, port not open")
        << Scenario([](ConsoleRig &rig) {
               closePort(rig);
               rig.console->startUpload(Settings);
           })
        << QStringList{QStringLiteral("upload port-not-open 0")}
        << QStringLiteral("Port 1 is not open: see Options, Com Ports");

    // Reset.
    QTest::newRow("reset done") << Scenario([](ConsoleRig &rig) {
        // Connecting started the speed ticks, so the reset has two things to end before it
        // announces itself: the ticks, then the connection.
        connectUnit(rig);
        rig.console->Command6_Click();
    })
                                << plus(connected, {QStringLiteral("speed stopped 0"),
                                                    QStringLiteral("connection stopped 0"),
                                                    QStringLiteral("reset done 2")})
                                << QStringLiteral("Reset sent to remote 0");
    // The speed ticks and the connection are listed as stopped, just as in a reset that goes out.
    // Only the reset itself carries the failed write, with neither of its bytes sent.
    QTest::newRow("reset not sent") << Scenario([](ConsoleRig &rig) {
        connectUnit(rig);
        noWrites(rig);
        rig.console->Command6_Click();
    })
                                    << plus(connected, {QStringLiteral("speed stopped 0"),
                                                        QStringLiteral("connection stopped 0"),
                                                        QStringLiteral("reset write-failed 0")})
                                    << QStringLiteral("Reset not sent: could not write to port 1");
    QTest::newRow("reset incomplete, port closed at the message")
        << Scenario([](ConsoleRig &rig) {
               connectUnit(rig);
               // The message appears between the reset's two bytes, so closing the port inside it
               // lets 'T' out and makes '9' fail, which gives "incomplete 1". The close also
               // reaches the connection while it still stands, so that ends as port-closed instead
               // of stopped.
               rig.view.onMessage = [&rig](const QString &) { closePort(rig); };
               rig.console->Command6_Click();
           })
        << plus(connected,
                {QStringLiteral("speed stopped 0"), QStringLiteral("connection port-closed 0"),
                 QStringLiteral("reset incomplete 1")})
        << QStringLiteral("Reset incomplete: could not write to port 1");
    QTest::newRow("reset, port not open")
        << Scenario([](ConsoleRig &rig) {
               closePort(rig);
               rig.console->Command6_Click();
           })
        << QStringList{QStringLiteral("reset port-not-open 0")}
        << QStringLiteral("Port 1 is not open: see Options, Com Ports");

    // Speed ticks.
    QTest::newRow("speed, stopped by Get Parameters") << Scenario([](ConsoleRig &rig) {
        // The ticks are started by hand before the set-up, yet one speed result is expected, from
        // Get Parameters. The download has only begun when the scenario returns, so it has no
        // result in the list.
        rig.console->Command5_Click();
        rig.console->Timer1_Timer();
        connectUnit(rig);
        rig.console->Command3_Click();
    }) << plus(transferring, {}) << QStringLiteral("0");
    // No set-up was made, so the speed ticks run without a connection and are the only thing the
    // close ends.
    QTest::newRow("speed, port closed") << Scenario([](ConsoleRig &rig) {
        rig.console->Command5_Click();
        closePort(rig);
    }) << QStringList{QStringLiteral("speed port-closed 0")}
                                        << QStringLiteral("Speed display stopped: port 1 closed");
    QTest::newRow("speed, port lost") << Scenario([](ConsoleRig &rig) {
        rig.console->Command5_Click();
        pull(rig);
    }) << QStringList{QStringLiteral("speed port-lost 0")}
                                      << QStringLiteral("Port 1 lost, check the cable");
    // The speed ticks end before the reset is announced. Without a set-up there is no connection
    // result between the two.
    QTest::newRow("speed, stopped by Reset") << Scenario([](ConsoleRig &rig) {
        rig.console->Command5_Click();
        rig.console->Command6_Click();
    }) << QStringList{QStringLiteral("speed stopped 0"), QStringLiteral("reset done 2")}
                                             << QStringLiteral("Reset sent to remote 0");
    QTest::newRow("speed, port not open")
        << Scenario([](ConsoleRig &rig) {
               closePort(rig);
               rig.console->Command5_Click();
           })
        << QStringList{QStringLiteral("speed port-not-open 0")}
        << QStringLiteral("Port 1 is not open: see Options, Com Ports");

    // The connection a set-up made, with the speed ticks it started.
    QTest::newRow("connection, port closed")
        << Scenario([](ConsoleRig &rig) {
               connectUnit(rig);
               closePort(rig);
           })
        << plus(connected,
                {QStringLiteral("connection port-closed 0"), QStringLiteral("speed port-closed 0")})
        << QStringLiteral("Disconnected: port 1 closed");
    QTest::newRow("connection, port lost")
        << Scenario([](ConsoleRig &rig) {
               connectUnit(rig);
               pull(rig);
           })
        << plus(connected,
                {QStringLiteral("connection port-lost 0"), QStringLiteral("speed port-lost 0")})
        << QStringLiteral("Port 1 lost, check the cable");
    // Get Parameters stopped the speed ticks and the finished download did not start them again,
    // so closing the port ends the connection alone.
    QTest::newRow("connection, after a download, port closed")
        << Scenario([](ConsoleRig &rig) {
               download(rig, ParameterCount);
               closePort(rig);
           })
        << plus(transferring,
                {QStringLiteral("download done 6"), QStringLiteral("connection port-closed 0")})
        << QStringLiteral("Disconnected: port 1 closed");
}

void ExchangeResultsTest::everyWayAnExchangeEnds()
{
    QFETCH(Scenario, scenario);
    QFETCH(QStringList, results);
    QFETCH(QString, status);

    ConsoleRig rig;
    QList<ExchangeResult> announced;
    // Connected before the scenario runs, so that the results of the set-up inside it are
    // collected too.
    QObject::connect(rig.console.get(), &UnitConsole::exchangeEnded,
                     [&](const ExchangeResult &result) { announced << result; });
    scenario(rig);

    QStringList described;
    for (const ExchangeResult &result : std::as_const(announced)) {
        described << describe(result);
        // Each result must name the port it happened on. The cast gives both sides the same type,
        // which QCOMPARE requires.
        QCOMPARE(result.portNumber, qint16(1));
    }
    // Comparing whole lists catches a wrong order, a repeated result and a missing one, not just a
    // wrong ending.
    QCOMPARE(described, results);
    QCOMPARE(rig.view.status, status);
    // What the port or a failed write ends leaves nothing running.
    const QList<Ending> stopAll = {Ending::PortClosed, Ending::PortLost, Ending::WriteFailed};
    // The last result decides whether the check applies. The test for an empty list comes first
    // because constLast needs at least one element.
    if (!announced.isEmpty() && stopAll.contains(announced.constLast().ending)) {
        // Timers 1 to 4 drive the speed display, the set-up, the download and the upload. An
        // interval of 0 means the timer is stopped.
        for (int timer = 1; timer <= 4; ++timer)
            QCOMPARE(timerInterval(*rig.console, timer), 0);
    }
    // A transfer that ends on its own leaves the link up, ready to read or send again.
    const QList<Ending> linkStays = {Ending::Stalled, Ending::LineNoise};
    if (!announced.isEmpty() && linkStays.contains(announced.constLast().ending)) {
        // Only the two transfer timers are checked here, together with the mode, which must still
        // be Connected so that the user can try again at once.
        QCOMPARE(timerInterval(*rig.console, 3), 0);
        QCOMPARE(timerInterval(*rig.console, 4), 0);
        QCOMPARE(rig.console->mode(), ConsoleMode::Connected);
    }
}

void ExchangeResultsTest::downloadCarriesWhatArrived()
{
    ConsoleRig rig;
    std::optional<ExchangeResult> ended;
    QObject::connect(rig.console.get(), &UnitConsole::exchangeEnded,
                     [&](const ExchangeResult &result) {
                         // The set-up and the stopped speed ticks are announced through the same
                         // signal, so they are filtered out. The optional stays empty until a
                         // download really ends.
                         if (result.exchange == Exchange::Download)
                             ended = result;
                     });
    rig.connect();
    rig.console->Command3_Click();
    // The flag's byte is 2: the window checks the box, and the result says 1, as the box does.
    const QByteArray sent("\x78\x05\x02", 3);
    // Past the third byte, mid returns an empty array, so ticks 3 to 5 add nothing to the line and
    // the download ends with 3 of 6.
    for (int tick = 0; tick < ParameterCount; ++tick) {
        rig.line().receive(sent.mid(tick, 1));
        rig.console->Timer3_Timer();
    }

    QVERIFY(ended);
    QCOMPARE(ended->ending, Ending::Incomplete);
    QCOMPARE(ended->count, 3);
    // The last three entries are empty optionals, not zeros: a setting that did not arrive must be
    // distinguishable from one whose value is 0.
    const std::array<std::optional<quint8>, ParameterCount> expected = {120, 5, 1, {}, {}, {}};
    QVERIFY(ended->settings == expected);
    QVERIFY(rig.view.flag);
}

void ExchangeResultsTest::resetDoneCarriesTheClearedCode()
{
    ConsoleRig rig;
    std::optional<ExchangeResult> ended;
    QObject::connect(rig.console.get(), &UnitConsole::exchangeEnded,
                     [&](const ExchangeResult &result) { ended = result; });
    // No set-up is needed: the rig starts with its port open, and that is enough for a reset.
    rig.console->Command6_Click();
    QVERIFY(ended);
    QCOMPARE(ended->exchange, Exchange::Reset);
    QCOMPARE(ended->ending, Ending::Done);
    // A completed reset carries SioOk here. The cast matches the member's type for QCOMPARE.
    QCOMPARE(ended->cleared, qint32(SioOk));
    // The two bytes of the reset, in order and with nothing before them, since no set-up has
    // polled.
    QCOMPARE(rig.line().sent, QByteArray("T9"));
}

void ExchangeResultsTest::lostPortThatIsNotBackSaysWhatThePortOwnerSays()
{
    ConsoleRig rig;
    std::optional<ExchangeResult> ended;
    QObject::connect(rig.console.get(), &UnitConsole::exchangeEnded,
                     [&](const ExchangeResult &result) { ended = result; });
    rig.line().pull();
    rig.console->Command5_Click(); // Get Speed opens a lost port again, when it is back
    QVERIFY(ended);
    QCOMPARE(ended->exchange, Exchange::Speed);
    QCOMPARE(ended->ending, Ending::PortNotBack);
    // The result carries the full text for the user, and the next check requires the status line
    // to show the same text unchanged.
    QCOMPARE(ended->portProblem, QStringLiteral("Port 1 lost, check the cable"));
    QCOMPARE(rig.view.status, ended->portProblem);
    // The failed attempt must not leave the speed timer running on a port that is not there.
    QCOMPARE(timerInterval(*rig.console, 1), 0);

    rig.line().present = true; // back: it opens, and nothing is announced until the speed ends
    // Clears the result of the first click; otherwise the check that nothing was announced would
    // see the old one.
    ended.reset();
    rig.console->Command5_Click();
    QVERIFY(!ended);
    // The speed ticks now run once a second, which shows that the same click reopened the port and
    // started them.
    QCOMPARE(timerInterval(*rig.console, 1), 1000);
}

// Runs the tests under an application object without a GUI. The moc include after it is needed
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ExchangeResultsTest)
#include "test_exchangeresults.moc"
