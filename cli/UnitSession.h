#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "console/UnitConsole.h"
#include "Progress.h"
#include "SettingsText.h"
#include "TerminalView.h"

// The main window's console on the unit's port, driven from the command line: each step clicks
// the button a user would and runs the event loop until the console's timers have finished the
// exchange. The bytes, their order and their pacing are the console's, exactly as in the window.
//
// Ctrl-C (see Interrupts.h) closes the port, which stops whatever runs; the step then ends as
// Interrupted.
class UnitSession : public QObject
{
    Q_OBJECT

public:
    // How a step ended. text() has the console's status line at that moment.
    enum class Ended
    {
        Done,        // the exchange ran to its end and got everything
        Incomplete,  // a download ran to its end, but some settings did not arrive
        Failed,      // the unit did not answer, or the port failed or went away
        Declined,    // the reset was not confirmed: the unit got 'T' but not '9'
        Interrupted, // Ctrl-C, SIGTERM or SIGHUP
    };

    explicit UnitSession(Progress &progress, QObject *parent = nullptr);
    ~UnitSession() override;

    // Chooses the COM number and opens its port; an empty text when it opened, else why not.
    QString open(qint16 portNumber);
    qint16 portNumber() const;
    QString device() const;

    // Set Up Remote, until "Connected " or the set-up gives up after its 50th poll.
    Ended connectUnit();
    // Get Parameters; settings receives what arrived.
    Ended download(SettingsText::ReadSettings *settings);
    // Send Parameters with these settings in the fields.
    Ended upload(const UnitProtocol::UnitParameters &settings);
    // Reset; confirm is asked between 'T' and '9' and returns whether to go on.
    Ended reset(const std::function<bool(const QString &message)> &confirm);
    // Get Speed, then onTick after each speed tick, with the time the tick showed, until seconds
    // ticks have passed (0: until interrupted) or onTick returns false (Done then). Interrupted
    // is how an endless watch ends.
    Ended watchSpeed(int seconds, const std::function<bool(const QDateTime &)> &onTick);

    // A pause between two steps, as between two clicks.
    void pause();

    // The console's status line.
    QString text() const { return m_view.status; }
    const TerminalView &view() const { return m_view; }
    const UnitConsole &console() const { return m_console; }

private:
    void waitUntil(const std::function<bool()> &finished);
    void interrupt();
    // Runs the event loop once, in which the serial layer writes out the bytes it was given.
    void letBytesLeave();
    void showProgress();

    Progress &m_progress;
    UnitPort &m_port;
    TerminalView m_view;
    UnitConsole m_console;
    bool m_interrupted = false;
    QDateTime m_tickTime;
};
