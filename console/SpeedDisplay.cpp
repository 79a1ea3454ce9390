// Get Speed and the once-a-second speed tick.

#include "UnitConsole.h"

#include "common/NumberText.h"
#include "Pacing.h"
#include "serial/SioCodes.h"
#include "StatusText.h"

using namespace UnitProtocol;

namespace {

constexpr double HertzPerMph = 2.2; // the speed sensor's frequency per mph
constexpr double MphPerLevel = 1.4; // one meter level per 1.4 mph: 255 mph is level 182

} // namespace

QString longTimeFormatWithoutZone(const QLocale &locale)
{
    // The long format with its time-zone fields ('t' outside quotes) left out, and the blanks
    // or brackets that only stood around them.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            kept += c;
    }
    kept.replace(QStringLiteral("()"), QString());
    kept.replace(QStringLiteral("[]"), QString());
    kept = kept.simplified();
    while (kept.endsWith(u',') || kept.endsWith(u' '))
        kept.chop(1);
    return kept;
}

QString clockText(const QDateTime &now, const QLocale &locale)
{
    return locale.toString(now.time(), longTimeFormatWithoutZone(locale)) + QStringLiteral("  ") +
           locale.toString(now.date(), QLocale::ShortFormat);
}

void UnitConsole::Command5_Click()
{
    if (!portReady(Exchange::Speed, true))
        return;
    const qint32 cleared = m_port.rxClear();
    m_view.showStatus(StatusText::receivingSpeed(cleared));
    Timer1.setInterval(Pacing::SpeedTickMs);
}

void UnitConsole::Timer1_Timer()
{
    SpeedTick tick;
    tick.time = currentTime();
    m_view.showClock(clockText(tick.time));
    // While a set-up polls, the byte waiting is the unit's answer to it: the tick leaves it to
    // the set-up and shows what a tick that found nothing shows.
    const bool setUpRunning = Timer2.interval() != 0;
    m_vars.SpeedReading = static_cast<qint16>(setUpRunning ? qint32(SioNoData) : m_port.getc());
    if (m_vars.SpeedReading >= 0) {
        m_vars.LastSpeed = m_vars.SpeedReading;
        m_view.showSpeed(StatusText::speed(m_vars.LastSpeed));
    }
    tick.reading = m_vars.SpeedReading;
    tick.mph = m_vars.LastSpeed;
    tick.hertz = static_cast<qint64>(Floor(m_vars.LastSpeed * HertzPerMph));
    tick.level = RoundHalfEven16(m_vars.LastSpeed / MphPerLevel);
    m_view.showFrequency(StatusText::frequency(tick.hertz));
    m_view.clearMeter();
    m_view.showMeterLevel(tick.level);
    emit speedShown(tick);
}
