#include "Interrupts.h"

#include <QCoreApplication>

#include <atomic>

#include <windows.h>

namespace {

std::atomic<bool> signalled{false};
std::atomic<Interrupts *> listener{nullptr};
HANDLE handled = nullptr; // set once the event loop has told everyone

// How long a closing console waits for the port to be closed before the process ends; Windows
// itself ends it after five seconds.
constexpr DWORD CloseGrace = 3000;

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    signalled = true;
    if (Interrupts *interrupts = listener.load()) {
        QMetaObject::invokeMethod(
            interrupts,
            [interrupts] {
                emit interrupts->interrupted();
                SetEvent(handled);
            },
            Qt::QueuedConnection);
    }
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return TRUE; // handled: the command stops on its own
    default:
        // The console is closing, or the user logging off: the process ends when this returns,
        // so the port is closed first.
        if (handled)
            WaitForSingleObject(handled, CloseGrace);
        return TRUE;
    }
}

} // namespace

bool Interrupts::raised()
{
    return signalled;
}

Interrupts::Interrupts(QObject *parent) : QObject(parent)
{
    handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    listener = this;
    connect(this, &QObject::destroyed, [] { listener = nullptr; });
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// The Windows console has no Ctrl-Z stop: there is nothing to hold back.
Interrupts::StopHeld::StopHeld() = default;
Interrupts::StopHeld::~StopHeld() = default;
