/*
 * Turns termination signals into a Qt signal: the handler sets a flag and writes a byte to a pipe,
 * and a notifier in the event loop drains the pipe and emits interrupted().
 */
#include "Interrupts.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeUp[2] = {-1, -1}; // written by the handler, read by the event loop
volatile std::sig_atomic_t signalled = 0;

extern "C" void onSignal(int)
{
    signalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
}

} // namespace

bool Interrupts::raised()
{
    return signalled != 0;
}

Interrupts::Interrupts(QObject *parent) : QObject(parent)
{
    if (::pipe(wakeUp) != 0)
        return;
    // Non-blocking, so the handler cannot hang on a full pipe and the draining loop ends once the
    // pipe is empty.
    for (const int end : wakeUp)
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    auto *notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
        }
        emit interrupted();
    });

    // No SA_RESTART: a read waiting at the terminal returns with EINTR.
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}
