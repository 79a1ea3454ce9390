#pragma once

#include <memory>

#include "app/ProgramState.h"
#include "console/UnitConsole.h"
#include "serial/MemorySerialDevice.h"
#include "serial/Sio.h"
#include "support/RecordingView.h"

// The main window's console on a recording view and an open in-memory COM1, with its
// variables fresh: what the exchange tests drive tick by tick.
struct ConsoleRig
{
    ConsoleRig()
    {
        Form1Variables = {};
        PortIndex = 0;
        OpenUnitPort(0);
        console = std::make_unique<UnitConsole>(view, Form1Variables);
    }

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

    MemoryPorts ports;
    RecordingView view;
    std::unique_ptr<UnitConsole> console;
};
