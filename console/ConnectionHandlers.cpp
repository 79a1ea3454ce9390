// Set Up Remote, its polling timer, and Reset.

#include "UnitConsole.h"

#include "Pacing.h"

using namespace UnitProtocol;

void UnitConsole::Command1_Click()
{
    if (!portReady(Exchange::SetUp, true))
        return;
    m_vars.LastReply = 0;
    // Every set-up gets its own 50 polls, so each one can give up and say so.
    m_vars.ConnectAttempts = 0;
    startWatchingWrites();
    (void)m_port.rxClear(); // the port is open: clearing cannot fail
    // A new set-up while connected ends that connection (the window's button is off then).
    const bool wasConnected = connected();
    setMode(ConsoleMode::SettingUp); // Get Speed off, speed displays hidden
    if (wasConnected)
        announce(result(Exchange::Connection, Ending::Stopped));
    Timer2.setInterval(Pacing::SetUpTickMs);
}

void UnitConsole::Timer2_Timer()
{
    if (writeFailedMeanwhile())
        return;
    if (m_vars.LastReply == Connected) {
        Timer2.setInterval(0);
        setMode(ConsoleMode::Connected);
        Timer1.setInterval(Pacing::SpeedTickMs);
        announce(result(Exchange::SetUp, Ending::Done));
    } else if (m_vars.AwaitingReply) {
        m_vars.LastReply = static_cast<qint16>(m_port.getc());
        m_vars.AwaitingReply = False16;
    } else {
        if (!send(Poll))
            return;
        m_view.showStatus(StatusText::tryingToConnect());
        ++m_vars.ConnectAttempts;
        const bool gaveUp = m_vars.ConnectAttempts == MaxConnectAttempts;
        if (gaveUp)
            Timer2.setInterval(0);
        m_vars.AwaitingReply = True16;
        if (gaveUp) {
            // Back as after start-up, so the speed can be watched and the unit tried again.
            setMode(ConsoleMode::Idle);
            announce(result(Exchange::SetUp, Ending::GaveUp));
        } else {
            emit pollSent(m_vars.ConnectAttempts);
        }
    }
}

void UnitConsole::Command6_Click()
{
    if (!portReady(Exchange::Reset, false))
        return;
    // Nothing else may reach the line between 'T' and '9', so every exchange stops first.
    for (const ExchangeResult &stopped : stopTimers(Ending::Stopped))
        emit exchangeEnded(stopped);
    startWatchingWrites();
    ExchangeResult reset = result(Exchange::Reset, Ending::WriteFailed);
    if (m_port.putc(ResetUnit) < 0) {
        endConnection(Ending::Stopped);
        announce(reset);
        return;
    }
    m_view.showMessage(QStringLiteral("Tarrowin Remote unit will Reset"));
    // 'T' left while the message was open, or failed to: then '9' must not follow it.
    if (m_port.isOpen() && (m_port.writeFailures() != m_writeFailuresSeen ||
                            !m_port.finishWriting(Pacing::HandOverWaitMs))) {
        m_writeFailuresSeen = m_port.writeFailures();
        endConnection(Ending::Stopped);
        announce(reset);
        return;
    }
    const bool released =
        m_port.putc(ResetRelease) >= 0 && m_port.finishWriting(Pacing::HandOverWaitMs);
    m_writeFailuresSeen = m_port.writeFailures();
    endConnection(Ending::Stopped); // Set Up Remote and Get Speed on, speed displays shown
    m_vars.LastSpeed = 0;
    const qint32 cleared = m_port.rxClear();
    m_view.showSpeed(StatusText::speed(0));
    m_view.showFrequency(StatusText::frequency(0));
    m_view.clearMeter();
    if (!released) {
        // The port closed, went away or failed while the message was open, or '9' did not
        // reach the device: the unit got 'T' only.
        reset.ending = Ending::Incomplete;
        reset.count = 1;
        announce(reset);
        return;
    }
    reset.ending = Ending::Done;
    reset.count = 2;
    reset.cleared = cleared;
    announce(reset);
}
