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
    // Installs the handlers on first use, which must come after the application is made.
    static Interrupts &instance();
    // Whether a signal has arrived during this run.
    static bool raised();

signals:
    void interrupted();

private:
    explicit Interrupts(QObject *parent);
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
