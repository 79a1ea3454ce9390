// Set Up Remote, its polling timer, and Reset.

#include "UnitConsole.h"

#include "common/NumberText.h"
#include "Pacing.h"

using namespace UnitProtocol;

void UnitConsole::Command1_Click()
{
    if (!portReady(true))
        return;
    m_vars.LastReply = 0;
    // Every set-up gets its own 50 polls, so each one can give up and say so.
    m_vars.ConnectAttempts = 0;
    startWatchingWrites();
    (void)m_port.rxClear();          // the port is open: clearing cannot fail
    setMode(ConsoleMode::SettingUp); // Get Speed off, speed displays hidden
    Timer2.setInterval(Pacing::SetUpTickMs);
}

void UnitConsole::Timer2_Timer()
{
    if (writeFailedMeanwhile())
        return;
    if (m_vars.LastReply == Connected) {
        Timer2.setInterval(0);
        m_view.showStatus(QStringLiteral("Connected "));
        setMode(ConsoleMode::Connected);
        Timer1.setInterval(Pacing::SpeedTickMs);
    } else if (m_vars.AwaitingReply) {
        m_vars.LastReply = static_cast<qint16>(m_port.getc());
        m_vars.AwaitingReply = False16;
    } else {
        if (!send(Poll))
            return;
        m_view.showStatus(QStringLiteral("Trying to connect"));
        ++m_vars.ConnectAttempts;
        if (m_vars.ConnectAttempts == MaxConnectAttempts) {
            Timer2.setInterval(0);
            m_view.showStatus(QStringLiteral("Error connecting did you cycle power?"));
        }
        m_vars.AwaitingReply = True16;
    }
}

void UnitConsole::Command6_Click()
{
    if (!portReady(false))
        return;
    // Nothing else may reach the line between 'T' and '9', so every exchange stops first.
    stopAllTimers();
    startWatchingWrites();
    const QString notSent = QStringLiteral("Reset not sent: ") + cannotWriteText();
    if (m_port.putc(ResetUnit) < 0) {
        setMode(ConsoleMode::Idle);
        m_view.showStatus(notSent);
        return;
    }
    m_view.showMessage(QStringLiteral("Tarrowin Remote unit will Reset"));
    // 'T' left while the message was open, or failed to: then '9' must not follow it.
    if (m_port.isOpen() && (m_port.writeFailures() != m_writeFailuresSeen ||
                            !m_port.finishWriting(Pacing::HandOverWaitMs))) {
        m_writeFailuresSeen = m_port.writeFailures();
        setMode(ConsoleMode::Idle);
        m_view.showStatus(notSent);
        return;
    }
    const bool released =
        m_port.putc(ResetRelease) >= 0 && m_port.finishWriting(Pacing::HandOverWaitMs);
    m_writeFailuresSeen = m_port.writeFailures();
    setMode(ConsoleMode::Idle); // Set Up Remote and Get Speed on, speed displays shown
    m_vars.LastSpeed = 0;
    const qint32 cleared = m_port.rxClear();
    m_view.showSpeed(QStringLiteral("0 mph"));
    m_view.showFrequency(QStringLiteral("0 Hz"));
    m_view.clearMeter();
    if (!released) {
        // The port closed, went away or failed while the message was open, or '9' did not
        // reach the device: the unit got 'T' only.
        m_view.showStatus(QStringLiteral("Reset incomplete: ") + cannotWriteText());
        return;
    }
    m_view.showStatus(QStringLiteral("Reset sent to remote ") + DecimalText(cleared));
}
