#include "UnitConsole.h"

#include "app/NumberText.h"
#include "app/ProgramState.h"
#include "serial/Sio.h"

UnitConsole::UnitConsole(ConsoleView &view, ConsoleVariables &variables, QObject *parent)
    : QObject(parent), m_view(view), m_vars(variables)
{
    connect(&Timer1, &IntervalTimer::tick, this, &UnitConsole::Timer1_Timer);
    connect(&Timer2, &IntervalTimer::tick, this, &UnitConsole::Timer2_Timer);
    connect(&Timer3, &IntervalTimer::tick, this, &UnitConsole::Timer3_Timer);
    connect(&Timer4, &IntervalTimer::tick, this, &UnitConsole::Timer4_Timer);
    m_view.applyControlStates(controlStatesFor(m_mode));
    connect(sioEvents(), &SioEvents::portLost, this, [this](qint32 port) {
        if (port == PortIndex)
            portLost();
    });
}

void UnitConsole::setMode(ConsoleMode mode)
{
    m_mode = mode;
    m_view.applyControlStates(controlStatesFor(mode));
}

void UnitConsole::stopAllTimers()
{
    Timer1.setInterval(0);
    Timer2.setInterval(0);
    Timer3.setInterval(0);
    Timer4.setInterval(0);
}

void UnitConsole::portLost()
{
    stopAllTimers();
    setMode(ConsoleMode::Idle);
    showPortLost();
}

void UnitConsole::showPortLost()
{
    m_view.showStatus(QStringLiteral("Port ") + DecimalText(PortIndex + 1) +
                      QStringLiteral(" lost, check the cable"));
}

// A port whose device went away is opened again by the commands that start talking to the unit,
// so that plugging the cable back in and clicking again is all it takes. While the device is
// still away the command does not start: the status line says again that the port is lost,
// rather than "Trying to connect" to nothing and, 50 polls later, asking about the power.
bool UnitConsole::reopenLostPort()
{
    if (!SioPortLost(PortIndex))
        return true;
    if (OpenUnitPort(PortIndex) < 0) {
        showPortLost();
        return false;
    }
    SioRxClear(PortIndex);
    return true;
}
