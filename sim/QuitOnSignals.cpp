/*
 * Turns signals into a normal end of the event loop: the handler writes a byte to a pipe, and a
 * notifier on the other end calls exit(0). Needs the QCoreApplication to exist already.
 */
#include "QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeUp[2] = {-1, -1};

// Only async-signal-safe work here: the event loop does the rest.
void onSignal(int)
{
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(wakeUp[1], &c, 1);
}

} // namespace

bool quitOnSignals(std::initializer_list<int> signalNumbers)
{
    // Non-blocking, so a full pipe cannot hold up the handler and the read loop below ends once
    // the pipe is empty.
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        while (::read(wakeUp[0], &c, 1) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are restarted where possible, not failed with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : signalNumbers)
        sigaction(number, &action, nullptr);
    return true;
}
