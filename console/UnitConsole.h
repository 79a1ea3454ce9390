#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

#include "ConsoleVariables.h"
#include "ConsoleView.h"
#include "IntervalTimer.h"
#include "protocol/UnitProtocol.h"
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
class UnitConsole : public QObject
{
    Q_OBJECT

public:
    UnitConsole(ConsoleView &view, UnitPort &port, ConsoleVariables &variables,
                QObject *parent = nullptr);

    // Buttons.
    void Command1_Click(); // Set Up Remote
    void Command3_Click(); // Get Parameters
    void Command4_Click(); // Send Parameters
    void Command5_Click(); // Get Speed
    void Command6_Click(); // Reset

    // Timer ticks.
    void Timer1_Timer(); // speed, every second
    void Timer2_Timer(); // connection set-up, every 200 ms
    void Timer3_Timer(); // parameter download, every 200 ms
    void Timer4_Timer(); // parameter upload, every 125 ms

    // The unit's port went away (cable or adapter pulled): every exchange stops, the window
    // returns to its start-up state and the status line says so.
    void portLost();
    // The unit's port was closed (a new number in the Ports window): the same, if anything ran.
    void portClosed(qint16 portNumber);

    ConsoleMode mode() const { return m_mode; }
    const ConsoleVariables &variables() const { return m_vars; }

    // The clock shown in RTC; tests replace it.
    std::function<QDateTime()> currentTime = [] { return QDateTime::currentDateTime(); };

    IntervalTimer Timer1; // speed display
    IntervalTimer Timer2; // connection set-up
    IntervalTimer Timer3; // parameter download
    IntervalTimer Timer4; // parameter upload

    static constexpr int MaxConnectAttempts = 50;

private:
    void setMode(ConsoleMode mode);
    void stopAllTimers();
    bool portReady(bool reopenLost);
    void showPortLost();
    void showSpeedDerivedValues();
    // Puts a byte on the line; when it cannot, stops everything and says so.
    bool send(quint8 byte);
    // Whether a byte of the running exchange failed to reach the device since the last look;
    // when one did, stops everything and says so.
    bool writeFailedMeanwhile();
    void startWatchingWrites();
    QString cannotWriteText() const;
    int settingsSent() const;
    bool anythingRunning() const;
    void stopExchanges(const QString &reason);

    ConsoleView &m_view;
    UnitPort &m_port;
    ConsoleVariables &m_vars;
    ConsoleMode m_mode = ConsoleMode::Idle;
    UnitProtocol::UnitParameters m_upload{}; // the settings taken at the Send Parameters click
    int m_settingsReceived = 0;              // bytes that arrived during the current download
    qint64 m_writtenBeforeUpload = 0;        // the port's bytes written before the upload's 'W'
    int m_writeFailuresSeen = 0;             // the port's write failures already acted on
};

// The main window's variables: they live for the whole run, so they keep their values when the
// main window is closed and loaded again.
ConsoleVariables &Form1Variables();

// The locale's long time format without its time-zone name.
QString longTimeFormatWithoutZone(const QLocale &locale);
// The clock line: the locale's long time without the time-zone name, two blanks, the locale's
// short date. The box shows its start, the time.
QString clockText(const QDateTime &now, const QLocale &locale = QLocale());
