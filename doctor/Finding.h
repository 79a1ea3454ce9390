#pragma once

#include <QList>
#include <QString>

// One thing the doctor looked at, what it saw and what to do about it.
struct Finding
{
    enum class Check
    {
        Port,         // which device the COM number is, and whether it is there
        Adapter,      // the adapter behind it (USB ids, driver), from the kernel
        Access,       // who may open the device
        InUse,        // programs that hold it open
        ModemManager, // ModemManager, which probes new adapters with AT commands
        Brltty,       // brltty, whose udev rules take some adapters for braille displays
        LatencyTimer, // how long an FTDI adapter holds received bytes
        OnBoardPort,  // the COM number is the computer's own port while an adapter is another
        Driver,       // Windows: the device's driver (missing, failed, refused)
        ComNumber,    // Windows: a number above 9
        Probe,        // what the first polls of a set-up brought back
    };
    enum class Verdict
    {
        Ok,
        Note,
        Problem,
    };

    Check check = Check::Port;
    Verdict verdict = Verdict::Ok;
    QString seen;   // what was seen, one or two sentences
    QString advice; // what to do; empty when there is nothing to do

    friend bool operator==(const Finding &, const Finding &) = default;
};

// The names ombrel-cli doctor --json gives them: "port", "in-use", "problem" ...
QString checkName(Finding::Check check);
QString verdictName(Finding::Verdict verdict);

bool hasProblem(const QList<Finding> &findings);
// The COM number leads to no device at all.
bool portMissing(const QList<Finding> &findings);
