#pragma once

#include <QObject>

// Ctrl-C (SIGINT), SIGTERM and SIGHUP, or on Windows the console's Ctrl-C, Ctrl-Break and close,
// turned into a Qt signal so that a running exchange can stop cleanly and the port be closed. A
// blocking read at the terminal sees them too: it returns early and raised() tells why.
// One file per platform: Interrupts.cpp (POSIX signals), Interrupts_win.cpp (the console's
// control handler).
class Interrupts : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers; made once in a run, by main(), after the application. The handlers
    // stay installed; once this is gone they only set the flag.
    explicit Interrupts(QObject *parent = nullptr);
    // Whether an interrupt has arrived during this run.
    static bool raised();

    // While one lives, Ctrl-Z (SIGTSTP) is held back: the program stops once the last one is
    // gone, not in the middle of a frame, whose late bytes the unit would take for something
    // else. Otherwise Ctrl-Z stops it at once, as always. Windows has no Ctrl-Z stop: there it
    // holds nothing.
    class StopHeld
    {
    public:
        StopHeld();
        ~StopHeld();
        StopHeld(const StopHeld &) = delete;
        StopHeld &operator=(const StopHeld &) = delete;
    };

signals:
    void interrupted();
};
