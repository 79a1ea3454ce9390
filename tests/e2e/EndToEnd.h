#pragma once

#include <QStringList>

#include "ProgramProcess.h"
#include "UnitProcess.h"

// Timing on a busy two-core machine. Timers never fire early, so no byte may leave before its
// schedule, less EarlyToleranceMs for reading the clocks: a period shorter than it should be shows
// at once, however loaded the machine. Scheduling makes ticks late now and then, so single gaps
// are not held to the period; their median is, within MedianToleranceMs, and no byte may be later
// than its schedule by more than LatenessMs.
constexpr double EarlyToleranceMs = 2;
constexpr double MedianToleranceMs = 10;
constexpr double LatenessMs = 250;
constexpr int MedianGaps = 5; // the fewest gaps whose median says something

// The longest a byte of a frame (an upload's settings after 'W', a download's acknowledgements
// after 'R') may reach the unit after the one before it: four upload ticks. Written out here
// rather than taken from the program.
constexpr double FrameGapLimitMs = 500;

// When a hook command took effect, on the monotonic clock of the unit's log: after the test
// sent it and, give or take a pass of the program's event loop, before the answer came back.
struct Moment
{
    double earliest = -1;
    double latest = -1;

    bool isValid() const { return earliest >= 0; }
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
// Checks the bytes of a periodic exchange against their schedule: byte k is due periodMs x k
// after the first one's, which is due between firstEarliestMs and firstLatestMs. No byte may come
// before its schedule less EarlyToleranceMs, nor after it plus LatenessMs; with MedianGaps gaps
// or more their median must lie within MedianToleranceMs of the period. Returns a message naming
// the first miss, or nothing.
QByteArray scheduleMiss(const QList<double> &timesMs, double firstEarliestMs, double firstLatestMs,
                        double periodMs);
// The same for a schedule that starts at a moment (a click): the first byte due afterMs later.
QByteArray scheduleMiss(const QList<double> &timesMs, const Moment &start, double afterMs,
                        double periodMs);
// The median of a list of times.
double median(QList<double> ms);
// Times to one decimal, for the test's output: "399.8 400.3".
QString describeTimes(const QList<double> &ms);

// Empty when every byte the PC sent from its first `request` on reached the unit at most
// FrameGapLimitMs after the one before it; else the gaps.
QByteArray frameGapMiss(const QList<LoggedByte> &log, quint8 request);
// Waits until the unit has received the request and `after` more bytes from the PC.
bool waitForFrameBytes(const UnitProcess &unit, quint8 request, int after, int timeoutMs = 10000);
// Stops a process for ms, then lets it go on, as a laptop that suspends or a Ctrl-Z and fg do.
void holdUp(qint64 pid, int ms);
// Whether a process is stopped (state T in /proc).
bool isStopped(qint64 pid);
