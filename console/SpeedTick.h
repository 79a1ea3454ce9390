#pragma once

#include <QDateTime>
#include <QtGlobal>

// What one speed tick showed, as values: the window shows them as texts (StatusText.h), the
// command line prints and logs them.
struct SpeedTick
{
    QDateTime time;     // the clock the tick showed
    qint16 reading = 0; // the byte read: the speed in mph, negative when none was waiting
    qint16 mph = 0;     // the speed shown: the latest that arrived
    qint64 hertz = 0;   // the speed sensor's frequency for it
    qint16 level = 0;   // the meter's level for it

    bool received() const { return reading >= 0; }
};
