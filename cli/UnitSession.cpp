#include "UnitSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "console/Pacing.h"
#include "Interrupts.h"
#include "serial/PortNames.h"
#include "serial/Sio.h"

namespace {

const QString ConnectedText = QStringLiteral("Connected ");
const QString TryingText = QStringLiteral("Trying to connect");
const QString DownloadedText = QStringLiteral("Parameters downloaded");
const QString IncompleteText = QStringLiteral("Download incomplete, ");
const QString SentText = QStringLiteral("Parameters sent");
const QString ResetSentText = QStringLiteral("Reset sent to remote ");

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

UnitSession::UnitSession(Progress &progress, QObject *parent)
    : QObject(parent), m_progress(progress), m_port(UnitPort::instance()),
      m_console(m_view, m_port, Form1Variables())
{
    m_console.currentTime = [this] {
        m_tickTime = QDateTime::currentDateTime();
        return m_tickTime;
    };
    // The result codes the window shows after 'R' and 'W' mean nothing to a terminal user, and
    // the polls are counted after each set-up tick instead.
    m_view.onStatus = [this](const QString &text) {
        if (text != TryingText && !isNumber(text))
            m_progress.show(text);
    };
    connect(&m_console.Timer2, &IntervalTimer::tick, this, &UnitSession::showProgress);
    connect(&Interrupts::instance(), &Interrupts::interrupted, this, &UnitSession::interrupt);
}

UnitSession::~UnitSession()
{
    letBytesLeave();           // the last byte of a command, such as the reset's '9'
    m_view.onStatus = nullptr; // what closing says comes after the results
    m_port.close();
}

QString UnitSession::open(qint16 portNumber)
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

qint16 UnitSession::portNumber() const
{
    return m_port.PortNumber();
}

QString UnitSession::device() const
{
    return unitPortName(m_port.PortIndex());
}

UnitSession::Ended UnitSession::connectUnit()
{
    if (m_interrupted)
        return Ended::Interrupted;
    m_console.Command1_Click();
    waitUntil([this] { return m_console.Timer2.interval() == 0; });
    if (m_interrupted)
        return Ended::Interrupted;
    return m_console.mode() == ConsoleMode::Connected && m_view.status == ConnectedText
               ? Ended::Done
               : Ended::Failed;
}

UnitSession::Ended UnitSession::download(SettingsText::ReadSettings *settings)
{
    if (m_interrupted)
        return Ended::Interrupted;
    m_view.forgetSettings();
    m_console.Command3_Click();
    waitUntil([this] { return m_console.Timer3.interval() == 0; });
    *settings = m_view.downloaded();
    if (m_interrupted)
        return Ended::Interrupted;
    if (m_console.mode() != ConsoleMode::Connected)
        return Ended::Failed; // the port failed or went away
    if (m_view.status == DownloadedText)
        return Ended::Done;
    return m_view.status.startsWith(IncompleteText) ? Ended::Incomplete : Ended::Failed;
}

UnitSession::Ended UnitSession::upload(const UnitProtocol::UnitParameters &settings)
{
    if (m_interrupted)
        return Ended::Interrupted;
    m_view.enterSettings(settings);
    m_console.Command4_Click();
    waitUntil([this] { return m_console.Timer4.interval() == 0; });
    if (m_interrupted)
        return Ended::Interrupted;
    return m_view.status == SentText ? Ended::Done : Ended::Failed;
}

UnitSession::Ended UnitSession::reset(const std::function<bool(const QString &)> &confirm)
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
    m_console.Command6_Click();
    m_view.onMessage = nullptr;
    if (m_interrupted)
        return Ended::Interrupted;
    if (declined)
        return Ended::Declined;
    if (!m_view.status.startsWith(ResetSentText))
        return Ended::Failed;
    letBytesLeave(); // '9' is handed to the device before success is told
    return Ended::Done;
}

UnitSession::Ended UnitSession::watchSpeed(int seconds,
                                           const std::function<bool(const QDateTime &)> &onTick)
{
    if (m_interrupted)
        return Ended::Interrupted;
    m_console.Command5_Click();
    if (m_console.Timer1.interval() == 0)
        return Ended::Failed;
    int ticks = 0;
    bool stopped = false;
    const QMetaObject::Connection ticking =
        connect(&m_console.Timer1, &IntervalTimer::tick, this, [&] {
            ++ticks;
            if (!stopped && !onTick(m_tickTime))
                stopped = true;
        });
    waitUntil([&] {
        return stopped || m_console.Timer1.interval() == 0 || (seconds > 0 && ticks >= seconds);
    });
    disconnect(ticking);
    if (m_interrupted)
        return Ended::Interrupted;
    if (stopped)
        return Ended::Done;
    return m_console.Timer1.interval() == 0 ? Ended::Failed : Ended::Done;
}

void UnitSession::pause()
{
    if (m_interrupted)
        return;
    QEventLoop loop;
    QTimer::singleShot(BetweenStepsMs, &loop, &QEventLoop::quit);
    connect(&Interrupts::instance(), &Interrupts::interrupted, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until finished() holds, looking after every timer tick of the console,
// every change of the port and an interrupt. These run after the console's own handlers, which
// were connected first.
void UnitSession::waitUntil(const std::function<bool()> &finished)
{
    if (m_interrupted || finished())
        return;
    QEventLoop loop;
    const auto check = [&] {
        if (m_interrupted || finished())
            loop.quit();
    };
    for (IntervalTimer *timer :
         {&m_console.Timer1, &m_console.Timer2, &m_console.Timer3, &m_console.Timer4})
        connect(timer, &IntervalTimer::tick, &loop, check);
    connect(&m_port, &UnitPort::changed, &loop, check);
    connect(&Interrupts::instance(), &Interrupts::interrupted, &loop, check);
    loop.exec();
}

void UnitSession::letBytesLeave()
{
    QCoreApplication::processEvents();
}

void UnitSession::interrupt()
{
    m_interrupted = true;
    m_port.close(); // stops every exchange; the status line says how far it got
}

void UnitSession::showProgress()
{
    if (m_view.status == TryingText) {
        m_progress.show(QStringLiteral("%1: poll %2 of %3")
                            .arg(TryingText)
                            .arg(m_console.variables().ConnectAttempts)
                            .arg(UnitConsole::MaxConnectAttempts));
    }
}
