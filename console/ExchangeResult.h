#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

#include "protocol/UnitProtocol.h"

// How one of the console's exchanges with the unit ended, as a value. The console announces each
// exchange's end exactly once; a command that cannot start its exchange announces that at once.
// The window's status line and the command line's exit status both come from these values.
struct ExchangeResult
{
    enum class Exchange
    {
        SetUp,      // Set Up Remote: polls until the unit answers
        Download,   // Get Parameters: six settings taken
        Upload,     // Send Parameters: six settings sent
        Reset,      // Reset: 'T', then '9' once the message is answered
        Speed,      // the speed ticks, from Get Speed or a completed set-up
        Connection, // the link a set-up made, from "Connected " until Reset or the port's end
    };

    enum class Ending
    {
        Done,        // it got everything: connected, six settings taken or sent, 'T' and '9' sent
        GaveUp,      // a set-up's last poll went unanswered
        Incomplete,  // a download ran to its end without all six; a reset sent 'T' but not '9'
        Stopped,     // another command stopped it (Get or Send the speed ticks, Reset everything)
        PortClosed,  // the port was closed while it ran (a new number in the Ports window)
        PortLost,    // the port's device went away, while it ran or before it could start
        WriteFailed, // a byte did not reach the device
        Stalled,     // a transfer's next byte would have left too late after the one before it
        LineNoise,   // a download found more than one byte waiting, or the line reported an error
        PortNotOpen, // it could not start: the port is not open
        PortNotBack, // it could not start: a lost port could not be opened again (portProblem)
    };

    Exchange exchange = Exchange::SetUp;
    Ending ending = Ending::Done;
    qint16 portNumber = 0; // the COM number the exchange ran on
    // Set-up: polls sent. Download: settings that arrived (none kept from a download ended by
    // LineNoise). Upload: settings the device took. Reset: bytes the device took ('T' is 1).
    int count = 0;
    // Download: each setting that arrived, by its wire position; the re-lock flag as the window
    // shows it, 1 or 0. All empty after LineNoise: that reading is refused.
    std::array<std::optional<quint8>, UnitProtocol::ParameterCount> settings{};
    qint32 cleared = 0;  // Reset done: what clearing the receive buffer returned
    QString portProblem; // PortNotBack: what the port owner said stands in the way
};

// What the window's status line says for a result; empty for an end that has no words of its own
// (a stop by another command, whose own text follows).
QString statusText(const ExchangeResult &result);
