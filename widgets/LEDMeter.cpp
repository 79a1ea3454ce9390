/*
 * Keeps one level and paints it as a row of LEDs, with the lit count worked out afresh at each
 * paint. The setters store the level as given and ask for a repaint; litLedsFor() does the
 * clamping.
 */
#include "LEDMeter.h"

#include <QPainter>

#include <algorithm>

namespace LEDMETERLib {

LEDMeter::LEDMeter(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Speed meter"));
}

void LEDMeter::clear()
{
    m_level = 0;
    update();
}

void LEDMeter::showLevel(qint16 level)
{
    m_level = level;
    update();
}

int LEDMeter::litLedsFor(int level)
{
    const int clamped = std::clamp(level, 0, MaximumLevel);
    // Rounds up: level 7 gives (182 + 181) / 182 = 1, level 8 gives 389 / 182 = 2, and 182 gives
    // 26.
    return (clamped * LedCount + MaximumLevel - 1) / MaximumLevel; // any level above 0 lights one
}

void LEDMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(24, 24, 24));

    const int lit = litLedsFor(m_level);
    const qreal gap = 1.5;
    // There is a gap at both ends too, hence one more gap than LEDs.
    const qreal ledWidth = (width() - gap * (LedCount + 1)) / LedCount;
    for (int i = 0; i < LedCount; ++i) {
        // Integer division puts the limits at 15 and 22: 15 green, 7 amber and 4 red LEDs.
        QColor colour = i < LedCount * 6 / 10     ? QColor(40, 220, 60)
                        : i < LedCount * 85 / 100 ? QColor(250, 180, 0)
                                                  : QColor(240, 40, 30);
        if (i >= lit)
            colour = colour.darker(450);
        const QRectF led(gap + i * (ledWidth + gap), 3, ledWidth, height() - 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(led, 1.5, 1.5);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight(), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace LEDMETERLib
