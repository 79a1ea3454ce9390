#include "Interrupts.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

int wakeUp[2] = {-1, -1}; // written by the handler, read by the event loop
volatile std::sig_atomic_t signalled = 0;
volatile std::sig_atomic_t stopHolds = 0; // StopHeld objects alive
volatile std::sig_atomic_t stopAsked = 0; // Ctrl-Z came while held

extern "C" void onSignal(int)
{
    signalled = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
}

// Ctrl-Z: the program stops now, or once the frame on the line is out.
extern "C" void onStop(int)
{
    if (stopHolds > 0) {
        stopAsked = 1;
        return;
    }
    ::kill(::getpid(), SIGSTOP);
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

    // Stopped and continued, a read at the terminal goes on where it was.
    struct sigaction stop
    {
    };
    stop.sa_handler = onStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, nullptr);
}

Interrupts::StopHeld::StopHeld()
{
    stopHolds = stopHolds + 1;
}

Interrupts::StopHeld::~StopHeld()
{
    // Ctrl-Z waits while the hold is let go, so that it is acted on exactly once.
    sigset_t stopSignal;
    sigset_t before;
    sigemptyset(&stopSignal);
    sigaddset(&stopSignal, SIGTSTP);
    ::pthread_sigmask(SIG_BLOCK, &stopSignal, &before);
    stopHolds = stopHolds - 1;
    const bool stopNow = stopHolds == 0 && stopAsked != 0;
    if (stopNow)
        stopAsked = 0;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (stopNow)
        ::kill(::getpid(), SIGSTOP);
}
