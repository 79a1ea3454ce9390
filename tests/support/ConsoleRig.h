#pragma once

#include <memory>

#include "console/UnitConsole.h"
#include "support/ConsoleTimers.h"
#include "support/RecordingView.h"
#include "testing/MemorySerialDevice.h"
#include "unit/UnitPort.h"

// The main window's console on a recording view and an open in-memory COM1, with variables of
// its own: what the exchange tests drive tick by tick. Its monotonic clock is clockMs, which
// stands still unless the test moves it.
struct ConsoleRig
{
    ConsoleRig()
    {
        port.openFirstPort();
        console = std::make_unique<UnitConsole>(view, port, variables);
        console->monotonicClock = [this] { return clockMs; };
    }
    ConsoleRig(const ConsoleRig &) = delete;
    ConsoleRig &operator=(const ConsoleRig &) = delete;

    MemoryLine &line() { return ports.line(0); }

    // Set Up Remote with a unit that answers the first poll; forgets the poll it sent.
    void connect()
    {
        console->Command1_Click();
        console->Timer2_Timer();
        line().receive(QByteArray(1, char(UnitProtocol::Connected)));
        console->Timer2_Timer();
        console->Timer2_Timer();
        line().sent.clear();
    }

    double clockMs = 0;
    MemoryPorts ports;
    UnitPort port;
    ConsoleVariables variables;
    RecordingView view;
    std::unique_ptr<UnitConsole> console;
};
