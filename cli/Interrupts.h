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
    // Installs the handlers on first use, which must come after the application is made.
    static Interrupts &instance();
    // Whether an interrupt has arrived during this run.
    static bool raised();

signals:
    void interrupted();

private:
    explicit Interrupts(QObject *parent);
};
