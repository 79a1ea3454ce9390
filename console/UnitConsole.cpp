#include "UnitConsole.h"

UnitConsole::UnitConsole(ConsoleView &view, UnitPort &port, ConsoleVariables &variables,
                         QObject *parent)
    : QObject(parent), m_view(view), m_port(port), m_vars(variables)
{
    connect(&Timer1, &IntervalTimer::tick, this, &UnitConsole::Timer1_Timer);
    connect(&Timer2, &IntervalTimer::tick, this, &UnitConsole::Timer2_Timer);
    connect(&Timer3, &IntervalTimer::tick, this, &UnitConsole::Timer3_Timer);
    connect(&Timer4, &IntervalTimer::tick, this, &UnitConsole::Timer4_Timer);
    m_view.applyControlStates(controlStatesFor(m_mode));
    connect(&m_port, &UnitPort::changed, this, [this](UnitPort::Change change) {
        if (change == UnitPort::Change::Lost)
            portLost();
        else if (change == UnitPort::Change::Closed)
            portClosed();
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

bool UnitConsole::connected() const
{
    return m_mode == ConsoleMode::Connected || m_mode == ConsoleMode::Downloading ||
           m_mode == ConsoleMode::Uploading;
}

bool UnitConsole::anythingRunning() const
{
    return m_mode != ConsoleMode::Idle || Timer1.interval() != 0 || Timer2.interval() != 0 ||
           Timer3.interval() != 0 || Timer4.interval() != 0;
}

ExchangeResult UnitConsole::result(Exchange exchange, Ending ending) const
{
    ExchangeResult result;
    result.exchange = exchange;
    result.ending = ending;
    result.portNumber = m_port.PortNumber();
    switch (exchange) {
    case Exchange::SetUp:
        result.count = m_vars.ConnectAttempts;
        break;
    case Exchange::Download:
        result.settings = m_received;
        for (const std::optional<quint8> &setting : m_received)
            result.count += setting ? 1 : 0;
        break;
    case Exchange::Upload:
        result.count = settingsSent();
        break;
    default:
        break;
    }
    return result;
}

void UnitConsole::announce(const ExchangeResult &result)
{
    if (const QString text = statusText(result); !text.isNull())
        m_view.showStatus(text);
    emit exchangeEnded(result);
}

void UnitConsole::stopSpeedTicks(Ending ending)
{
    const bool ran = Timer1.interval() != 0;
    Timer1.setInterval(0);
    if (ran)
        announce(result(Exchange::Speed, ending));
}

QList<ExchangeResult> UnitConsole::stopTimers(Ending ending, bool withConnection)
{
    QList<ExchangeResult> ended;
    if (Timer4.interval() != 0)
        ended << result(Exchange::Upload, ending);
    if (Timer3.interval() != 0) {
        ended << result(Exchange::Download, ending);
        clearSettingsNotReceived();
    }
    if (Timer2.interval() != 0)
        ended << result(Exchange::SetUp, ending);
    if (withConnection && connected())
        ended << result(Exchange::Connection, ending);
    if (Timer1.interval() != 0)
        ended << result(Exchange::Speed, ending);
    stopAllTimers();
    return ended;
}

// What stopped, and how far a transfer got, followed by why: one result for each exchange that
// ran, the status line speaking of the first. With nothing connected and nothing running (a
// set-up that gave up), the reason alone.
void UnitConsole::stopExchanges(Ending ending)
{
    const QList<ExchangeResult> ended = stopTimers(ending, true);
    setMode(ConsoleMode::Idle);
    if (ended.isEmpty()) {
        const qint16 number = m_port.PortNumber();
        if (ending == Ending::PortLost)
            m_view.showStatus(StatusText::portLost(number));
        else if (ending == Ending::PortClosed)
            m_view.showStatus(StatusText::portClosed(number));
        else
            m_view.showStatus(StatusText::writeFailed(number));
        return;
    }
    m_view.showStatus(statusText(ended.first()));
    for (const ExchangeResult &each : ended)
        emit exchangeEnded(each);
}

void UnitConsole::endConnection(Ending ending)
{
    const bool wasConnected = connected();
    setMode(ConsoleMode::Idle);
    if (wasConnected)
        announce(result(Exchange::Connection, ending));
}

void UnitConsole::portLost()
{
    stopExchanges(Ending::PortLost);
}

void UnitConsole::portClosed()
{
    if (!anythingRunning())
        return;
    stopExchanges(Ending::PortClosed);
}

// Whether a command may talk to the unit. A port whose device went away is opened again by the
// commands that start talking to the unit (reopenLost), on that same device only, so that
// plugging the cable back in and clicking again is all it takes; what stands in the way is said
// in the status line, and advice about permission once in a run. Otherwise a port that is not
// open makes the command do nothing but say so: no byte, no timer, the buttons as they were.
bool UnitConsole::portReady(Exchange exchange, bool reopenLost)
{
    if (m_port.isLost()) {
        if (!reopenLost) {
            announce(result(exchange, Ending::PortLost));
            return false;
        }
        const UnitPort::Outcome outcome = m_port.reopenLost();
        if (outcome.opened)
            return true;
        ExchangeResult notBack = result(exchange, Ending::PortNotBack);
        notBack.portProblem = outcome.text;
        announce(notBack);
        if (!outcome.advice.isEmpty())
            m_view.showMessage(outcome.advice);
        return false;
    }
    if (m_port.isOpen())
        return true;
    announce(result(exchange, Ending::PortNotOpen));
    return false;
}

bool UnitConsole::send(quint8 byte)
{
    if (m_port.putc(byte) >= 0)
        return true;
    if (anythingRunning()) // a device that went away has stopped everything already
        stopExchanges(Ending::WriteFailed);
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
    stopExchanges(Ending::WriteFailed);
    return true;
}

// Settings of the current upload that reached the device: what it took after the 'W'.
int UnitConsole::settingsSent() const
{
    const qint64 written = m_port.bytesWritten() - m_writtenBeforeUpload - 1;
    return static_cast<int>(qBound<qint64>(0, written, qint64(UnitProtocol::ParameterCount)));
}
