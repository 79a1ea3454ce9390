#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>

#include "common/MonotonicClock.h"
#include "ConsoleVariables.h"
#include "ConsoleView.h"
#include "ExchangeResult.h"
#include "IntervalTimer.h"
#include "protocol/UnitProtocol.h"
#include "SpeedTick.h"
#include "StatusText.h"
#include "unit/UnitPort.h"

// The main window's commands and the timer-driven exchanges with the unit: connecting,
// resetting, reading and writing the six settings, and the live speed display.
//
// Each handler performs one step and never waits on the line. The window owns one console;
// the variables it works on outlive the window (see ConsoleVariables.h). Every byte goes through
// the unit's port; a command on a port that is not open sends nothing and says so, and when the
// port closes, fails or goes away mid-exchange, everything stops and the status line says how
// far it got. A byte counts as sent once the port's device has it, not when it is queued: a
// write that fails later is seen at the exchange's next tick, and "Parameters sent" and "Reset
// sent to remote" wait for their last byte.
//
// A transfer's frame is whole or abandoned: each byte after the request leaves within
// Pacing::FrameGapLimitMs of the one before it, or is not sent and the transfer ends (Stalled).
// A download's reading is whole or refused: a tick that finds more than one byte waiting, or a
// line error since the request, ends it (LineNoise) with none of its settings kept.
//
// The end of every exchange is announced once, as a value (exchangeEnded); the status line's
// text for it comes from that value (statusText). A command that cannot start its exchange
// announces that at once; clicking a command again while its own exchange runs starts it over,
// and that is still one exchange.
class UnitConsole : public QObject
{
    Q_OBJECT

public:
    UnitConsole(ConsoleView &view, UnitPort &port, ConsoleVariables &variables,
                QObject *parent = nullptr);

    // Buttons.
    void Command1_Click(); // Set Up Remote
    void Command3_Click(); // Get Parameters
    void Command4_Click(); // Send Parameters: checks the fields, then startUpload
    void Command5_Click(); // Get Speed
    void Command6_Click(); // Reset

    // Send Parameters with these settings, as Command4_Click does once every field is checked.
    void startUpload(const UnitProtocol::UnitParameters &settings);

    // Timer ticks.
    void Timer1_Timer(); // speed, every second
    void Timer2_Timer(); // connection set-up, every 200 ms
    void Timer3_Timer(); // parameter download, every 200 ms
    void Timer4_Timer(); // parameter upload, every 125 ms

    // The unit's port went away (cable or adapter pulled): every exchange stops, the window
    // returns to its start-up state and the status line says so.
    void portLost();
    // The unit's port was closed (a new number in the Ports window): the same, if anything ran.
    void portClosed();

    ConsoleMode mode() const { return m_mode; }
    const ConsoleVariables &variables() const { return m_vars; }

    // The clock shown in RTC; tests replace it.
    std::function<QDateTime()> currentTime = [] { return QDateTime::currentDateTime(); };
    // The monotonic clock in milliseconds that times a frame's bytes; tests replace it.
    std::function<double()> monotonicClock = [] { return monotonicMs(); };

    static constexpr int MaxConnectAttempts = 50;

signals:
    // An exchange ended, or a command could not start its exchange. When one event ends several
    // (the port closes during a download), each is announced, the one the status line speaks of
    // first.
    void exchangeEnded(const ExchangeResult &result);
    // A set-up sent a poll; attempts counts the polls of this set-up.
    void pollSent(int attempts);
    // A speed tick showed this.
    void speedShown(const SpeedTick &tick);

private:
    friend class ConsoleTimersForTests; // tests look at the timers' intervals

    using Exchange = ExchangeResult::Exchange;
    using Ending = ExchangeResult::Ending;

    void setMode(ConsoleMode mode);
    void stopAllTimers();
    // Whether a command may start its exchange; when not, announces why it did not start.
    bool portReady(Exchange exchange, bool reopenLost);
    // Puts a byte on the line; when it cannot, stops everything and says so.
    bool send(quint8 byte);
    // Whether a byte of the running exchange failed to reach the device since the last look;
    // when one did, stops everything and says so.
    bool writeFailedMeanwhile();
    void startWatchingWrites();
    int settingsSent() const;
    bool connected() const;
    bool anythingRunning() const;
    // Get Parameters and Send Parameters start alike: the speed ticks stop, the request byte
    // goes out and the transfer's timer starts, or everything stops when the byte cannot go.
    void startTransfer(ConsoleMode mode, quint8 request, IntervalTimer &timer, int tickMs);
    // Empties the fields, and unsets the flag, that the download now stopping did not fill.
    void clearSettingsNotReceived();
    // Puts the next byte of the running transfer's frame on the line, if it is on time; when it
    // is not, sends nothing and ends the transfer as Stalled.
    bool sendInFrame(quint8 byte, Exchange exchange);
    // Whether the line has garbled the setting the download is about to take.
    bool lineGarbled() const;
    // Ends the running transfer on its own (Stalled, LineNoise); the link stays.
    void abandonTransfer(Exchange exchange, Ending ending);
    // A result for this exchange on the current port, ending so.
    ExchangeResult result(Exchange exchange, Ending ending) const;
    // Shows a result's text in the status line, when it has one, and announces it.
    void announce(const ExchangeResult &result);
    // Stops the speed ticks; announces their end, if they ran.
    void stopSpeedTicks(Ending ending);
    // Stops every timer; the results of the exchanges that ran (with the connection, when asked),
    // the one the status line would speak of first.
    QList<ExchangeResult> stopTimers(Ending ending, bool withConnection = false);
    // Stops every exchange that runs and announces each end, the first one's text in the status
    // line; with nothing running, the status line says what happened all the same.
    void stopExchanges(Ending ending);
    // Leaves the connected state for the start-up state; announces the connection's end.
    void endConnection(Ending ending);

    IntervalTimer Timer1; // speed display
    IntervalTimer Timer2; // connection set-up
    IntervalTimer Timer3; // parameter download
    IntervalTimer Timer4; // parameter upload

    ConsoleView &m_view;
    UnitPort &m_port;
    ConsoleVariables &m_vars;
    ConsoleMode m_mode = ConsoleMode::Idle;
    UnitProtocol::UnitParameters m_upload{}; // the settings taken at the Send Parameters click
    // What arrived during the current download, by wire position.
    std::array<std::optional<quint8>, UnitProtocol::ParameterCount> m_received{};
    qint64 m_writtenBeforeUpload = 0;   // the port's bytes written before the upload's 'W'
    int m_writeFailuresSeen = 0;        // the port's write failures already acted on
    int m_lineErrorsBeforeDownload = 0; // the port's line errors before the download's 'R'
    double m_lastFrameByteMs = 0;       // when the running transfer's latest byte was sent
};
