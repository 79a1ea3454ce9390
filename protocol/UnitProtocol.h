#pragma once

#include <array>
#include <cstdint>

// The bytes spoken between the PC and the lock controller. Single bytes, no framing,
// no checksums; the PC leads every exchange and paces it with its timers.
namespace UnitProtocol {

// Sent by the PC.
constexpr std::uint8_t Poll = 49; // '1': asks for a connection; also acknowledges a setting
constexpr std::uint8_t ReadParameters = 82;  // 'R': asks the unit for its six settings
constexpr std::uint8_t WriteParameters = 87; // 'W': announces the six settings that follow
constexpr std::uint8_t ResetUnit = 84;       // 'T': tells the unit to reset
constexpr std::uint8_t ResetRelease = 57;    // '9': follows ResetUnit once the user confirmed

// Sent by the unit.
constexpr std::uint8_t Connected = 67; // 'C': the unit accepts the connection

// Settings travel in this order, one byte each, in both directions.
enum ParameterPosition : int
{
    CalibrationVariable = 0,
    LockSignalDelay = 1,
    ReLockAfterStop = 2,
    OverspeedAlarm1 = 3,
    OverspeedAlarm2 = 4,
    LockAtSpeed = 5,
};
constexpr int ParameterCount = 6;

// The unit's six one-byte settings in wire order.
using UnitParameters = std::array<std::uint8_t, ParameterCount>;

// Line settings: 9600 baud, 8 data bits, no parity, one stop bit.
constexpr int BaudRate = 9600;

} // namespace UnitProtocol
