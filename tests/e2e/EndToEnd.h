#pragma once

#include <QStringList>

#include "ProgramProcess.h"
#include "UnitProcess.h"

// Whether a measured time lies within the tolerance of the expected one. The tolerance holds on
// a busy two-core machine: the program's timers are precise, but scheduling is not.
constexpr double TimingToleranceMs = 40;
bool near(double measuredMs, double expectedMs);

// When a hook command took effect, on the monotonic clock of the unit's log: after the test
// sent it and, give or take a pass of the program's event loop, before the answer came back.
struct Moment
{
    double earliest = -1;
    double latest = -1;

    bool isValid() const { return earliest >= 0; }
    // Whether an event came afterMs after this moment, within the timing tolerance.
    bool precedes(double eventMs, double afterMs) const
    {
        return eventMs - afterMs >= earliest - TimingToleranceMs &&
               eventMs - afterMs <= latest + TimingToleranceMs;
    }
};

// The real program wired to a freshly started simulated unit on COM1, its main window up.
struct EndToEnd
{
    UnitProcess unit;
    ProgramProcess program;

    // Starts the unit with these options, then the program, and dismisses the splash.
    bool start(const QStringList &unitOptions = {});
    // Clicks a button; an invalid moment when the hook refused.
    Moment click(const QString &button);
    // Clicks Set Up Remote and waits for "Connected "; an invalid moment when that failed.
    Moment connect(int timeoutMs = 5000);
};
// The same for every one of a list of measurements, with a message naming the first miss.
QByteArray timingMiss(const QList<double> &measuredMs, double expectedMs);
// Times to one decimal, for the test's output: "399.8 400.3".
QString describeTimes(const QList<double> &ms);
