#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "console/UnitConsole.h"
#include "Progress.h"
#include "SettingsText.h"
#include "TerminalView.h"

class Interrupts;

// What a session works with. main() owns them for the whole run and hands them down.
struct ConsoleParts
{
    UnitPort &port;
    ConsoleVariables &variables;
    Interrupts &interrupts;
};

// The main window's console on the unit's port, driven from the command line: each step starts
// the exchange a user's click would and runs the event loop until the console announces how it
// ended. The bytes, their order and their pacing are the console's, exactly as in the window.
// (The simulated unit has a session of its own, on the other end of the line: sim/.)
//
// Ctrl-C (see Interrupts.h) closes the port, which stops whatever runs; the step then ends as
// Interrupted. Ctrl-Z during a download or an upload stops the program once the transfer has
// ended, so that its bytes keep their pace.
class ConsoleSession : public QObject
{
    Q_OBJECT

public:
    // How a step ended: from the console's result, whatever its words.
    enum class Ended
    {
        Done,       // the exchange ran to its end and got everything
        Incomplete, // a download ran to its end, but some settings did not arrive
        // The unit did not answer, the port failed or went away, or a transfer was abandoned:
        // a byte would have left too late, or the reading was noisy and is refused.
        Failed,
        Declined,    // the reset was not confirmed: the unit got 'T' but not '9'
        Interrupted, // Ctrl-C, SIGTERM or SIGHUP
    };
    // How a step whose exchange ended with this result ended (neither declined nor interrupted).
    static Ended endedBy(const ExchangeResult &result);

    ConsoleSession(ConsoleParts parts, Progress &progress, QObject *parent = nullptr);
    ~ConsoleSession() override;

    // Chooses the COM number and opens its port; an empty text when it opened, else why not.
    QString open(qint16 portNumber);
    qint16 portNumber() const;
    QString device() const;

    // Set Up Remote, until "Connected " or the set-up gives up after its 50th poll.
    Ended connectUnit();
    // Get Parameters; settings receives what arrived.
    Ended download(SettingsText::ReadSettings *settings);
    // Send Parameters with these settings.
    Ended upload(const UnitProtocol::UnitParameters &settings);
    // Reset; confirm is asked between 'T' and '9' and returns whether to go on.
    Ended reset(const std::function<bool(const QString &message)> &confirm);
    // Get Speed, then onTick after each speed tick, until seconds ticks have passed (0: until
    // interrupted) or onTick returns false (Done then). Interrupted is how an endless watch ends.
    Ended watchSpeed(int seconds, const std::function<bool(const SpeedTick &)> &onTick);

    // A pause between two steps, as between two clicks.
    void pause();

    // Polls the latest set-up sent.
    int polls() const { return m_console.variables().ConnectAttempts; }
    // The console's status line, for messages.
    QString text() const { return m_view.status; }

private:
    // Starts an exchange and runs the event loop until its result comes or an interrupt.
    std::optional<ExchangeResult> run(ExchangeResult::Exchange exchange,
                                      const std::function<void()> &start);
    void interrupt();
    // Runs the event loop once, in which the serial layer writes out the bytes it was given.
    void letBytesLeave();

    Progress &m_progress;
    UnitPort &m_port;
    Interrupts &m_interrupts;
    TerminalView m_view;
    UnitConsole m_console;
    bool m_interrupted = false;
};
