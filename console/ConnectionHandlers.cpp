// Set Up Remote, its polling timer, and Reset.

#include "UnitConsole.h"

#include "app/NumberText.h"
#include "app/ProgramState.h"
#include "serial/Sio.h"

using namespace UnitProtocol;

void UnitConsole::Command1_Click()
{
    if (!reopenLostPort())
        return;
    m_vars.LastReply = 0;
    // Every set-up gets its own 50 polls, so each one can give up and say so.
    m_vars.ConnectAttempts = 0;
    SioRxClear(PortIndex);
    setMode(ConsoleMode::SettingUp); // Get Speed off, speed displays hidden
    Timer2.setInterval(SetUpTickMs);
}

void UnitConsole::Timer2_Timer()
{
    if (m_vars.LastReply == Connected) {
        Timer2.setInterval(0);
        m_view.showStatus(QStringLiteral("Connected "));
        setMode(ConsoleMode::Connected);
        Timer1.setInterval(SpeedTickMs);
    } else if (m_vars.AwaitingReply) {
        m_vars.LastReply = static_cast<qint16>(SioGetc(PortIndex));
        m_vars.AwaitingReply = False16;
    } else {
        SioPutc(PortIndex, Poll);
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
    // Nothing else may reach the line between 'T' and '9', so every exchange stops first.
    stopAllTimers();
    SioPutc(PortIndex, ResetUnit);
    m_view.showMessage(QStringLiteral("Tarrowin Remote unit will Reset"));
    SioPutc(PortIndex, ResetRelease);
    setMode(ConsoleMode::Idle); // Set Up Remote and Get Speed on, speed displays shown
    m_vars.LastSpeed = 0;
    const qint32 cleared = SioRxClear(PortIndex);
    m_view.showSpeed(QStringLiteral("0 mph"));
    m_view.showFrequency(QStringLiteral("0 Hz"));
    m_view.clearMeter();
    m_view.showStatus(QStringLiteral("Reset sent to remote ") + DecimalText(cleared));
}
