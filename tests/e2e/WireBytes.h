#pragma once

#include <QtGlobal>

// The bytes on the line as a unit's documentation gives them, written out here as numbers so
// that the end-to-end tests never take them from the header the program and the simulated unit
// share: a wrong value there would change both sides and the tests would not see it.
namespace WireBytes {

constexpr quint8 Poll = 0x31;            // '1', also the acknowledgement of a setting
constexpr quint8 ReadParameters = 0x52;  // 'R'
constexpr quint8 WriteParameters = 0x57; // 'W'
constexpr quint8 ResetUnit = 0x54;       // 'T'
constexpr quint8 ResetRelease = 0x39;    // '9'
constexpr quint8 Connected = 0x43;       // 'C', the unit's answer

constexpr int ParameterCount = 6;

} // namespace WireBytes
