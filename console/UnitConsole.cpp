#include "UnitConsole.h"

#include "common/NumberText.h"

ConsoleVariables &Form1Variables()
{
    static ConsoleVariables variables;
    return variables;
}

UnitConsole::UnitConsole(ConsoleView &view, UnitPort &port, ConsoleVariables &variables,
                         QObject *parent)
    : QObject(parent), m_view(view), m_port(port), m_vars(variables)
{
    connect(&Timer1, &IntervalTimer::tick, this, &UnitConsole::Timer1_Timer);
    connect(&Timer2, &IntervalTimer::tick, this, &UnitConsole::Timer2_Timer);
    connect(&Timer3, &IntervalTimer::tick, this, &UnitConsole::Timer3_Timer);
    connect(&Timer4, &IntervalTimer::tick, this, &UnitConsole::Timer4_Timer);
    m_view.applyControlStates(controlStatesFor(m_mode));
    connect(&m_port, &UnitPort::changed, this, [this](UnitPort::Change change, qint16 number) {
        if (change == UnitPort::Change::Lost)
            portLost();
        else if (change == UnitPort::Change::Closed)
            portClosed(number);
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

bool UnitConsole::anythingRunning() const
{
    return m_mode != ConsoleMode::Idle || Timer1.interval() != 0 || Timer2.interval() != 0 ||
           Timer3.interval() != 0 || Timer4.interval() != 0;
}

// What stopped, and how far a transfer got, followed by why. With nothing connected and nothing
// running (a set-up that gave up), the reason alone.
void UnitConsole::stopExchanges(const QString &reason)
{
    QString text;
    if (Timer4.interval() != 0)
        text = QStringLiteral("Upload incomplete, %1 of %2 sent: ")
                   .arg(settingsSent())
                   .arg(UnitProtocol::ParameterCount);
    else if (Timer3.interval() != 0)
        text = QStringLiteral("Download incomplete, %1 of %2 received: ")
                   .arg(m_settingsReceived)
                   .arg(UnitProtocol::ParameterCount);
    else if (Timer2.interval() != 0)
        text = QStringLiteral("Set-up stopped: ");
    else if (m_mode == ConsoleMode::Connected || m_mode == ConsoleMode::Downloading ||
             m_mode == ConsoleMode::Uploading)
        text = QStringLiteral("Disconnected: ");
    else if (Timer1.interval() != 0)
        text = QStringLiteral("Speed display stopped: ");
    stopAllTimers();
    setMode(ConsoleMode::Idle);
    if (text.isEmpty() && !reason.isEmpty())
        m_view.showStatus(reason.front().toUpper() + reason.mid(1));
    else
        m_view.showStatus(text + reason);
}

void UnitConsole::portLost()
{
    stopAllTimers();
    setMode(ConsoleMode::Idle);
    showPortLost();
}

void UnitConsole::portClosed(qint16 portNumber)
{
    if (!anythingRunning())
        return;
    stopExchanges(QStringLiteral("port ") + DecimalText(portNumber) + QStringLiteral(" closed"));
}

void UnitConsole::showPortLost()
{
    m_view.showStatus(QStringLiteral("Port ") + DecimalText(m_port.PortNumber()) +
                      QStringLiteral(" lost, check the cable"));
}

// Whether a command may talk to the unit. A port whose device went away is opened again by the
// commands that start talking to the unit (reopenLost), on that same device only, so that
// plugging the cable back in and clicking again is all it takes; what stands in the way is said
// in the status line, and advice about permission once in a run. Otherwise a port that is not
// open makes the command do nothing but say so: no byte, no timer, the buttons as they were.
bool UnitConsole::portReady(bool reopenLost)
{
    if (m_port.isLost()) {
        if (!reopenLost) {
            showPortLost();
            return false;
        }
        const UnitPort::Outcome outcome = m_port.reopenLost();
        if (outcome.opened)
            return true;
        m_view.showStatus(outcome.text);
        if (!outcome.advice.isEmpty())
            m_view.showMessage(outcome.advice);
        return false;
    }
    if (m_port.isOpen())
        return true;
    m_view.showStatus(QStringLiteral("Port ") + DecimalText(m_port.PortNumber()) +
                      QStringLiteral(" is not open: see Options, Com Ports"));
    return false;
}

QString UnitConsole::cannotWriteText() const
{
    return QStringLiteral("could not write to port ") + DecimalText(m_port.PortNumber());
}

bool UnitConsole::send(quint8 byte)
{
    if (m_port.putc(byte) >= 0)
        return true;
    if (anythingRunning()) // a device that went away has stopped everything already
        stopExchanges(cannotWriteText());
    return false;
}

void UnitConsole::startWatchingWrites()
{
    m_writeFailuresSeen = m_port.writeFailures();
}

bool UnitConsole::writeFailedMeanwhile()
{
    if (m_port.writeFailures() == m_writeFailuresSeen)
        return false;
    m_writeFailuresSeen = m_port.writeFailures();
    stopExchanges(cannotWriteText());
    return true;
}

// Settings of the current upload that reached the device: what it took after the 'W'.
int UnitConsole::settingsSent() const
{
    const qint64 written = m_port.bytesWritten() - m_writtenBeforeUpload - 1;
    return static_cast<int>(qBound<qint64>(0, written, qint64(UnitProtocol::ParameterCount)));
}
