#pragma once

#include <QObject>

class QSocketNotifier;

// Ctrl-C (SIGINT), SIGTERM and SIGHUP, turned into a Qt signal so that a running exchange can
// stop cleanly and the port be closed. A blocking read at the terminal sees them too: it returns
// early and raised() tells why.
class Interrupts : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers on first use.
    static Interrupts &instance();
    // Whether a signal has arrived during this run.
    static bool raised();

signals:
    void interrupted();

private:
    Interrupts();
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
