#pragma once

#include <QDeadlineTimer>

// The system's monotonic clock in milliseconds (CLOCK_MONOTONIC on Linux): the clock
// QElapsedTimer and QDeadlineTimer read, in this process and in any other.
inline double monotonicMs()
{
    return static_cast<double>(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()) / 1e6;
}
