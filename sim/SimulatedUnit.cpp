/*
 * Plays the unit as a state machine moved by received bytes and by timers, both measured against
 * the time the caller passes in. receive() and takeOutput() first run the timers up to that time,
 * so a byte meets the mode reached by then. Replies, speed reports and noise share one queue
 * sorted by due time, which takeOutput() drains. Mode changes go through setMode(), which also
 * sets or clears the speed and exchange timers.
 */
#include "SimulatedUnit.h"

#include <algorithm>

using namespace UnitProtocol;

SimulatedUnit::SimulatedUnit(const UnitBehaviour &behaviour, qint64 nowMs)
    : m_behaviour(behaviour), m_settings(behaviour.settings), m_noise(behaviour.seed)
{
    if (m_behaviour.noiseEveryMs > 0)
        m_nextNoiseMs = nowMs + m_behaviour.noiseEveryMs;
    powerUp(nowMs);
}

QString SimulatedUnit::modeName(Mode mode)
{
    switch (mode) {
    case Mode::Running:
        return QStringLiteral("running");
    case Mode::Connecting:
        return QStringLiteral("connecting");
    case Mode::Connected:
        return QStringLiteral("connected");
    case Mode::Downloading:
        return QStringLiteral("downloading");
    case Mode::Uploading:
        return QStringLiteral("uploading");
    case Mode::Resetting:
        return QStringLiteral("resetting");
    }
    return QString();
}

void SimulatedUnit::receive(quint8 byte, qint64 nowMs)
{
    if (m_hungUp)
        return;
    // Timers come first: with a deadline at 2000, a byte arriving at 2000 finds the exchange
    // already abandoned.
    advanceTo(nowMs);
    ++m_bytesReceived;
    handle(byte, nowMs);
    // The byte has already taken effect, callbacks included; clearing the queue drops its reply
    // and whatever else was waiting.
    if (m_behaviour.hangUpAfter >= 0 && m_bytesReceived >= m_behaviour.hangUpAfter) {
        m_hungUp = true;
        m_outgoing.clear();
    }
}

QByteArray SimulatedUnit::takeOutput(qint64 nowMs)
{
    if (m_hungUp)
        return {};
    advanceTo(nowMs);
    QByteArray bytes;
    while (!m_outgoing.empty() && m_outgoing.front().dueMs <= nowMs) {
        const quint8 byte = m_outgoing.front().byte;
        m_outgoing.pop_front();
        // Muted bytes still leave the queue, or nextEventMs() would keep naming a past time. With
        // muteAfter 3, three bytes go out and m_bytesSent stays at 3.
        const bool muted = m_behaviour.silent ||
                           (m_behaviour.muteAfter >= 0 && m_bytesSent >= m_behaviour.muteAfter);
        if (muted)
            continue;
        bytes.append(static_cast<char>(byte));
        ++m_bytesSent;
    }
    return bytes;
}

qint64 SimulatedUnit::nextEventMs() const
{
    if (m_hungUp)
        return -1;
    const qint64 timer = nextTimerMs();
    if (m_outgoing.empty())
        return timer;
    const qint64 byte = m_outgoing.front().dueMs;
    return timer < 0 ? byte : std::min(timer, byte);
}

qint64 SimulatedUnit::nextTimerMs() const
{
    qint64 next = -1;
    for (const qint64 at : {m_nextSpeedMs, m_nextNoiseMs, m_exchangeDeadlineMs}) {
        if (at >= 0 && (next < 0 || at < next))
            next = at;
    }
    return next;
}

// Runs the unit's own clock-driven events up to nowMs, each at its own time, oldest first.
void SimulatedUnit::advanceTo(qint64 nowMs)
{
    // The timers are read afresh each round because an event can change them: a hand-shake timing
    // out at 2000 sets a speed report for 3000, which a call at 3500 must still send.
    for (;;) {
        const qint64 due = nextTimerMs();
        if (due < 0 || due > nowMs)
            return;
        if (due == m_exchangeDeadlineMs) {
            m_exchangeDeadlineMs = -1;
            exchangeTimedOut(due);
        } else if (due == m_nextSpeedMs) {
            reportSpeed(due);
            // Stepping from the due time rather than nowMs keeps the beat however late the call
            // comes.
            m_nextSpeedMs += SpeedReportMs;
        } else {
            send(static_cast<quint8>(std::uniform_int_distribution<int>(0, 255)(m_noise)), due);
            m_nextNoiseMs += m_behaviour.noiseEveryMs;
        }
    }
}

// The settings, the noise timer and both byte counts carry on through a reset, so muteAfter and
// hangUpAfter span power-ups.
void SimulatedUnit::powerUp(qint64 nowMs)
{
    m_powerUpMs = nowMs;
    m_pollsCounted = 0;
    m_reportsSent = 0;
    m_outgoing.clear();
    setMode(Mode::Running, nowMs);
}

void SimulatedUnit::setMode(Mode mode, qint64 nowMs)
{
    // Speed reports run only in normal mode; every exchange has a deadline.
    const bool reporting = mode == Mode::Running && m_behaviour.speed.reportsSpeed();
    m_nextSpeedMs = reporting ? nowMs + SpeedReportMs : -1;
    const bool exchange =
        mode == Mode::Connecting || mode == Mode::Downloading || mode == Mode::Uploading;
    m_exchangeDeadlineMs = exchange ? nowMs + ExchangeTimeoutMs : -1;

    // The timers above are set even when the mode stays the same; the constructor's powerUp()
    // relies on that.
    if (mode == m_mode)
        return;
    m_mode = mode;
    if (modeChanged)
        modeChanged(mode);
}

void SimulatedUnit::handle(quint8 byte, qint64 nowMs)
{
    switch (m_mode) {
    case Mode::Running:
    case Mode::Connecting:
        if (byte == Poll)
            handlePoll(nowMs);
        break;
    case Mode::Connected:
        if (byte == ReadParameters) {
            setMode(Mode::Downloading, nowMs);
            m_position = 0;
            reply(m_settings[0], nowMs);
        } else if (byte == WriteParameters) {
            setMode(Mode::Uploading, nowMs);
            m_position = 0;
        } else if (byte == ResetUnit) {
            setMode(Mode::Resetting, nowMs);
        }
        break;
    case Mode::Downloading:
        // Setting 0 went out with the command, so five polls fetch settings 1 to 5.
        if (byte == Poll && m_position + 1 < ParameterCount) {
            armExchangeTimeout(nowMs);
            ++m_position;
            reply(m_settings[m_position], nowMs);
            if (m_position == ParameterCount - 1)
                setMode(Mode::Connected, nowMs); // the last setting is not acknowledged
        } else if (byte == ReadParameters) {
            armExchangeTimeout(nowMs);
            m_position = 0;
            reply(m_settings[0], nowMs);
        } else if (byte == ResetUnit) {
            setMode(Mode::Resetting, nowMs);
        }
        break;
    case Mode::Uploading:
        // Any byte is data here, even one equal to ResetUnit. Collecting into m_incoming keeps
        // m_settings whole until the sixth byte.
        armExchangeTimeout(nowMs);
        m_incoming[m_position++] = byte;
        if (m_position == ParameterCount) {
            m_settings = m_incoming;
            setMode(Mode::Connected, nowMs);
            if (settingsWritten)
                settingsWritten(m_settings);
        }
        break;
    case Mode::Resetting:
        if (byte == ResetRelease)
            powerUp(nowMs);
        break;
    }
}

void SimulatedUnit::handlePoll(qint64 nowMs)
{
    if (m_mode == Mode::Running) {
        // The window is tested for the first poll alone; a hand-shake begun in time may finish
        // after it closes.
        if (!acceptsConnection(nowMs))
            return;
        m_pollsCounted = 0;
        setMode(Mode::Connecting, nowMs);
    }
    armExchangeTimeout(nowMs);
    ++m_pollsCounted;
    // With answerPoll 3, polls 1 and 2 just extend the deadline and the third is answered. The
    // mode changes at once even if replyDelayMs holds the reply back.
    if (m_pollsCounted == m_behaviour.answerPoll) {
        reply(Connected, nowMs);
        setMode(Mode::Connected, nowMs);
    }
}

bool SimulatedUnit::acceptsConnection(qint64 nowMs) const
{
    if (m_behaviour.answerPoll <= 0)
        return false;
    // With power-up at 1000 and a window of 500, a poll at 1499 counts and one at 1500 does not.
    return m_behaviour.connectWindowMs < 0 || nowMs - m_powerUpMs < m_behaviour.connectWindowMs;
}

void SimulatedUnit::reportSpeed(qint64 atMs)
{
    // m_reportsSent moves on with each byte, so a burst of 3 sends profile entries 0 to 2, then 3
    // to 5 a second later.
    for (int i = 0; i < m_behaviour.speedBurst; ++i)
        send(m_behaviour.speed.at(m_reportsSent++), atMs);
}

void SimulatedUnit::exchangeTimedOut(qint64 atMs)
{
    // A hand-shake the PC stopped goes back to normal mode; a transfer to waiting for commands.
    setMode(m_mode == Mode::Connecting ? Mode::Running : Mode::Connected, atMs);
}

void SimulatedUnit::send(quint8 byte, qint64 dueMs)
{
    // Bytes due at the same time leave in the order they were queued, while a delayed reply due at
    // 1500 lets noise due at 1300 go ahead.
    const auto after =
        std::upper_bound(m_outgoing.begin(), m_outgoing.end(), dueMs,
                         [](qint64 due, const Outgoing &outgoing) { return due < outgoing.dueMs; });
    m_outgoing.insert(after, Outgoing{dueMs, byte});
}
