#pragma once

#include "console/UnitConsole.h"

// The console keeps its four timers to itself; tests look at their intervals through this.
class ConsoleTimersForTests
{
public:
    // The interval of Timer1 .. Timer4 in milliseconds, 0 while it is stopped.
    static int interval(const UnitConsole &console, int timer)
    {
        switch (timer) {
        case 1:
            return console.Timer1.interval();
        case 2:
            return console.Timer2.interval();
        case 3:
            return console.Timer3.interval();
        case 4:
            return console.Timer4.interval();
        }
        return -1;
    }
};

inline int timerInterval(const UnitConsole &console, int timer)
{
    return ConsoleTimersForTests::interval(console, timer);
}
