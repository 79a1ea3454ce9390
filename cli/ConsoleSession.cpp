#include "ConsoleSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "console/Pacing.h"
#include "Interrupts.h"
#include "serial/PortNames.h"

using Exchange = ExchangeResult::Exchange;
using Ending = ExchangeResult::Ending;

namespace {

// The unit gets at least this long between two exchanges, about what a quick user's next click
// would give it.
constexpr int BetweenStepsMs = Pacing::DownloadTickMs;

bool isNumber(const QString &text)
{
    bool number = false;
    text.toInt(&number);
    return number;
}

} // namespace

ConsoleSession::Ended ConsoleSession::endedBy(const ExchangeResult &result)
{
    switch (result.ending) {
    case Ending::Done:
        return Ended::Done;
    case Ending::Incomplete:
        // A download that ran to its end; a reset that sent 'T' only did not do its work.
        return result.exchange == Exchange::Download ? Ended::Incomplete : Ended::Failed;
    default:
        return Ended::Failed;
    }
}

ConsoleSession::ConsoleSession(ConsoleParts parts, Progress &progress, QObject *parent)
    : QObject(parent), m_progress(progress), m_port(parts.port), m_interrupts(parts.interrupts),
      m_console(m_view, m_port, parts.variables)
{
    // The result codes the window shows after 'R' and 'W' mean nothing to a terminal user, and
    // the polls are counted as they go out instead.
    m_view.onStatus = [this](const QString &text) {
        if (text != StatusText::tryingToConnect() && !isNumber(text))
            m_progress.show(text);
    };
    connect(&m_console, &UnitConsole::pollSent, this, [this](int attempts) {
        m_progress.show(QStringLiteral("%1: poll %2 of %3")
                            .arg(StatusText::tryingToConnect())
                            .arg(attempts)
                            .arg(UnitConsole::MaxConnectAttempts));
    });
    connect(&m_interrupts, &Interrupts::interrupted, this, &ConsoleSession::interrupt);
}

ConsoleSession::~ConsoleSession()
{
    letBytesLeave();           // the last byte of a command, such as the reset's '9'
    m_view.onStatus = nullptr; // what closing says comes after the results
    m_port.close();
}

QString ConsoleSession::open(qint16 portNumber)
{
    m_port.choose(portNumber);
    const UnitPort::Outcome outcome = m_port.open();
    if (outcome.opened) {
        m_progress.show(outcome.text);
        return QString();
    }
    // The reason names the device and, for a port this user may not open, the group that may;
    // the advice says what to do about it.
    QString problem = outcome.text + QStringLiteral(": ") + outcome.reason;
    if (!outcome.advice.isEmpty())
        problem += u'\n' + outcome.advice;
    return problem;
}

qint16 ConsoleSession::portNumber() const
{
    return m_port.PortNumber();
}

QString ConsoleSession::device() const
{
    return unitPortName(m_port.PortIndex());
}

std::optional<ExchangeResult> ConsoleSession::run(Exchange exchange,
                                                  const std::function<void()> &start)
{
    std::optional<ExchangeResult> ended;
    QEventLoop loop;
    connect(&m_console, &UnitConsole::exchangeEnded, &loop, [&](const ExchangeResult &result) {
        if (result.exchange != exchange || ended)
            return;
        ended = result;
        loop.quit();
    });
    connect(&m_interrupts, &Interrupts::interrupted, &loop, &QEventLoop::quit);
    start();
    // The result may have come already: a command that cannot start says so at once.
    if (!ended && !m_interrupted)
        loop.exec();
    return ended;
}

ConsoleSession::Ended ConsoleSession::connectUnit()
{
    if (m_interrupted)
        return Ended::Interrupted;
    const std::optional<ExchangeResult> result =
        run(Exchange::SetUp, [this] { m_console.Command1_Click(); });
    if (m_interrupted || !result)
        return Ended::Interrupted;
    return endedBy(*result);
}

ConsoleSession::Ended ConsoleSession::download(SettingsText::ReadSettings *settings)
{
    if (m_interrupted)
        return Ended::Interrupted;
    const Interrupts::StopHeld frameOnLine;
    const std::optional<ExchangeResult> result =
        run(Exchange::Download, [this] { m_console.Command3_Click(); });
    *settings = result ? result->settings : SettingsText::ReadSettings{};
    if (m_interrupted || !result)
        return Ended::Interrupted;
    return endedBy(*result);
}

ConsoleSession::Ended ConsoleSession::upload(const UnitProtocol::UnitParameters &settings)
{
    if (m_interrupted)
        return Ended::Interrupted;
    const Interrupts::StopHeld frameOnLine;
    const std::optional<ExchangeResult> result =
        run(Exchange::Upload, [&] { m_console.startUpload(settings); });
    if (m_interrupted || !result)
        return Ended::Interrupted;
    return endedBy(*result);
}

ConsoleSession::Ended ConsoleSession::reset(const std::function<bool(const QString &)> &confirm)
{
    if (m_interrupted)
        return Ended::Interrupted;
    bool declined = false;
    m_view.onMessage = [&](const QString &message) {
        // 'T' leaves before the question is asked, as it does before the window's message box
        // shows: the serial layer hands bytes to the device from the event loop.
        letBytesLeave();
        if (!m_interrupted && confirm(message))
            return;
        // Closing the port is how '9' is kept back: the console finds it cannot send it.
        declined = true;
        m_interrupted = Interrupts::raised();
        m_port.close();
    };
    const std::optional<ExchangeResult> result =
        run(Exchange::Reset, [this] { m_console.Command6_Click(); });
    m_view.onMessage = nullptr;
    if (m_interrupted || !result)
        return Ended::Interrupted;
    if (declined)
        return Ended::Declined;
    const Ended ended = endedBy(*result);
    if (ended == Ended::Done)
        letBytesLeave(); // '9' is handed to the device before success is told
    return ended;
}

ConsoleSession::Ended
ConsoleSession::watchSpeed(int seconds, const std::function<bool(const SpeedTick &)> &onTick)
{
    if (m_interrupted)
        return Ended::Interrupted;
    int ticks = 0;
    bool stopped = false;
    std::optional<ExchangeResult> ended;
    QEventLoop loop;
    connect(&m_console, &UnitConsole::speedShown, &loop, [&](const SpeedTick &tick) {
        ++ticks;
        if (!stopped && !onTick(tick))
            stopped = true;
        if (stopped || (seconds > 0 && ticks >= seconds))
            loop.quit();
    });
    connect(&m_console, &UnitConsole::exchangeEnded, &loop, [&](const ExchangeResult &result) {
        if (result.exchange != Exchange::Speed || ended)
            return;
        ended = result;
        loop.quit();
    });
    connect(&m_interrupts, &Interrupts::interrupted, &loop, &QEventLoop::quit);
    m_console.Command5_Click();
    // Get Speed that cannot start says so at once.
    if (!ended && !m_interrupted)
        loop.exec();
    if (m_interrupted)
        return Ended::Interrupted;
    if (stopped)
        return Ended::Done;
    return ended ? Ended::Failed : Ended::Done;
}

void ConsoleSession::pause()
{
    if (m_interrupted)
        return;
    QEventLoop loop;
    QTimer::singleShot(BetweenStepsMs, &loop, &QEventLoop::quit);
    connect(&m_interrupts, &Interrupts::interrupted, &loop, &QEventLoop::quit);
    loop.exec();
}

void ConsoleSession::letBytesLeave()
{
    QCoreApplication::processEvents();
}

void ConsoleSession::interrupt()
{
    m_interrupted = true;
    m_port.close(); // stops every exchange; the status line says how far it got
}
