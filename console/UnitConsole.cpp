#include "UnitConsole.h"

UnitConsole::UnitConsole(ConsoleView &view, ConsoleVariables &variables, QObject *parent)
    : QObject(parent), m_view(view), m_vars(variables)
{
    connect(&Timer1, &IntervalTimer::tick, this, &UnitConsole::Timer1_Timer);
    connect(&Timer2, &IntervalTimer::tick, this, &UnitConsole::Timer2_Timer);
    connect(&Timer3, &IntervalTimer::tick, this, &UnitConsole::Timer3_Timer);
    connect(&Timer4, &IntervalTimer::tick, this, &UnitConsole::Timer4_Timer);
    m_view.applyControlStates(controlStatesFor(m_mode));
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
