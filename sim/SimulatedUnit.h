#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <random>

#include "protocol/UnitProtocol.h"
#include "SpeedProfile.h"

// How a simulated unit behaves: its settings, when it accepts a connection, what it reports,
// and the faults of a real line it plays.
struct UnitBehaviour
{
    UnitProtocol::UnitParameters settings = {120, 5, 1, 70, 85, 15};
    int answerPoll = 1;          // the poll answered with Connected; 0: never
    qint64 connectWindowMs = -1; // polls count this long after power-up; -1: no limit
    SpeedProfile speed = SpeedProfile::driveCycle();
    int speedBurst = 1;      // speed bytes sent together at each report
    qint64 replyDelayMs = 0; // from a byte received to the reply it calls for
    qint64 noiseEveryMs = 0; // one random byte this often; 0: no noise
    quint32 seed = 1;        // for the noise bytes
    bool silent = false;     // sends nothing at all
    qint64 muteAfter = -1;   // bytes sent before the unit falls silent; -1: never
    qint64 hangUpAfter = -1; // bytes received before it closes the line; -1: never
};

// The unit's side of the link, with no line and no clock of its own: bytes go in with the time
// they arrived, and takeOutput() says which bytes are due by a given time. Times are milliseconds
// on any steadily increasing clock; callers pass them in non-decreasing order.
//
// Modes:
//   Running      normal mode after power-up: reports the speed once a second. A Poll, while the
//                unit accepts connections, stops the reports and starts the hand-shake.
//   Connecting   counting polls; the one numbered answerPoll is answered with Connected.
//   Connected    waits for the PC's commands (ReadParameters, WriteParameters, ResetUnit) and
//                sends nothing of its own.
//   Downloading  sends setting 0 at once, then the next setting after each Poll.
//   Uploading    takes the next six bytes, whatever their values, as its new settings.
//   Resetting    after ResetUnit: waits for ResetRelease, then powers up again, settings kept.
// A hand-shake or transfer that hears nothing for ExchangeTimeoutMs is abandoned: the unit goes
// back to Running or Connected, and a partial upload leaves the settings as they were.
class SimulatedUnit
{
public:
    enum class Mode
    {
        Running,
        Connecting,
        Connected,
        Downloading,
        Uploading,
        Resetting
    };

    static constexpr qint64 SpeedReportMs = 1000;
    static constexpr qint64 ExchangeTimeoutMs = 1000;

    // The unit powers up at nowMs.
    SimulatedUnit(const UnitBehaviour &behaviour, qint64 nowMs);

    // A byte from the PC, arrived at nowMs.
    void receive(quint8 byte, qint64 nowMs);
    // Runs the unit up to nowMs and hands over the bytes it sends by then, oldest first.
    QByteArray takeOutput(qint64 nowMs);
    // The earliest time at which takeOutput() may have something to do; -1 when nothing is due.
    qint64 nextEventMs() const;

    Mode mode() const { return m_mode; }
    const UnitProtocol::UnitParameters &settings() const { return m_settings; }
    // True once the unit has hung up its end of the line; it then sends nothing more.
    bool hungUp() const { return m_hungUp; }

    std::function<void(Mode)> modeChanged;
    // Called after every completed upload.
    std::function<void(const UnitProtocol::UnitParameters &)> settingsWritten;

    static QString modeName(Mode mode);

private:
    struct Outgoing
    {
        qint64 dueMs;
        quint8 byte;
    };

    void advanceTo(qint64 nowMs);
    qint64 nextTimerMs() const; // speed, noise or exchange deadline
    void powerUp(qint64 nowMs);
    void setMode(Mode mode, qint64 nowMs);
    void handle(quint8 byte, qint64 nowMs);
    void handlePoll(qint64 nowMs);
    bool acceptsConnection(qint64 nowMs) const;
    void reportSpeed(qint64 atMs);
    void exchangeTimedOut(qint64 atMs);
    void send(quint8 byte, qint64 dueMs);
    void reply(quint8 byte, qint64 nowMs) { send(byte, nowMs + m_behaviour.replyDelayMs); }
    void armExchangeTimeout(qint64 nowMs) { m_exchangeDeadlineMs = nowMs + ExchangeTimeoutMs; }

    UnitBehaviour m_behaviour;
    UnitProtocol::UnitParameters m_settings;
    Mode m_mode = Mode::Running;
    std::deque<Outgoing> m_outgoing; // in order of their due times
    std::mt19937 m_noise;

    qint64 m_powerUpMs = 0;
    int m_pollsCounted = 0;
    int m_position = 0;                        // next setting of a download or an upload
    UnitProtocol::UnitParameters m_incoming{}; // an upload's settings so far
    qint64 m_reportsSent = 0;                  // speed reports since power-up
    qint64 m_nextSpeedMs = -1;
    qint64 m_nextNoiseMs = -1;
    qint64 m_exchangeDeadlineMs = -1;
    qint64 m_bytesSent = 0;
    qint64 m_bytesReceived = 0;
    bool m_hungUp = false;
};
