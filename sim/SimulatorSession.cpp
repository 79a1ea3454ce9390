/*
 * Ties the simulated unit to the Qt event loop. Each byte from the line goes into m_unit, and
 * sendDue() then writes what has fallen due and sets m_wake for the unit's next event. start()
 * makes the first such call; until then the timer stays idle unless a byte arrives.
 */
#include "SimulatorSession.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include "ByteLog.h"
#include "common/MonotonicClock.h"
#include "UnitLine.h"

namespace {

qint64 nowMs()
{
    return static_cast<qint64>(monotonicMs());
}

QString joined(const UnitProtocol::UnitParameters &settings)
{
    QStringList values;
    for (const quint8 value : settings)
        values << QString::number(value);
    return values.join(u',');
}

} // namespace

void printLine(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

SimulatorSession::SimulatorSession(const UnitBehaviour &behaviour, UnitLine &line, ByteLog &log,
                                   QObject *parent)
    : QObject(parent), m_line(line), m_log(log), m_unit(behaviour, nowMs())
{
    m_wake.setSingleShot(true);
    // Qt's default coarse timer may be 5% off, some 50 ms on a one-second report.
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &SimulatorSession::sendDue);
    connect(&m_line, &UnitLine::received, this, &SimulatorSession::receive);

    // Set after m_unit has powered up, so start() has to report the first mode itself.
    m_unit.modeChanged = [this](SimulatedUnit::Mode mode) {
        const QString name = SimulatedUnit::modeName(mode);
        m_log.event(QStringLiteral("mode"), {{QStringLiteral("mode"), name}}, monotonicMs());
        printLine(QStringLiteral("mode ") + name);
    };
    m_unit.settingsWritten = [this](const UnitProtocol::UnitParameters &settings) {
        printSettings(settings);
    };
}

void SimulatorSession::start()
{
    printSettings(m_unit.settings());
    printLine(QStringLiteral("mode ") + SimulatedUnit::modeName(m_unit.mode()));
    sendDue();
}

void SimulatorSession::receive(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<quint8>(c);
        m_log.byte(true, byte, monotonicMs());
        m_unit.receive(byte, nowMs());
        // The bytes left in this batch are dropped, as the unit has stopped listening.
        if (m_unit.hungUp()) {
            m_log.event(QStringLiteral("hang-up"), {}, monotonicMs());
            printLine(QStringLiteral("hang-up"));
            m_wake.stop();
            m_line.hangUp();
            emit hungUp();
            return;
        }
        // Sending after each byte lets an immediate reply go out before the next byte is handled.
        sendDue();
    }
}

void SimulatorSession::sendDue()
{
    const qint64 now = nowMs();
    for (const char c : m_unit.takeOutput(now)) {
        const auto byte = static_cast<quint8>(c);
        // A byte the line refuses is logged as lost and not tried again.
        if (m_line.write(byte))
            m_log.byte(false, byte, monotonicMs());
        else
            m_log.event(QStringLiteral("lost"), {{QStringLiteral("value"), byte}}, monotonicMs());
    }
    const qint64 next = m_unit.nextEventMs();
    // An overdue event gives a wait of 0 and fires on the next pass of the event loop. The cap of
    // one day keeps the wait within int; a wake-up that comes early sends nothing and sets the
    // timer again.
    if (next < 0)
        m_wake.stop();
    else
        m_wake.start(static_cast<int>(std::clamp<qint64>(next - now, 0, 86'400'000)));
}

void SimulatorSession::printSettings(const UnitProtocol::UnitParameters &settings)
{
    QJsonArray values;
    for (const quint8 value : settings)
        values.append(value);
    m_log.event(QStringLiteral("settings"), {{QStringLiteral("values"), values}}, monotonicMs());
    printLine(QStringLiteral("settings ") + joined(settings));
}
