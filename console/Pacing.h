#pragma once

// How the console paces its exchanges with the unit: milliseconds between timer ticks.
namespace Pacing {

constexpr int SetUpTickMs = 200;    // a poll, then its reply, in turn
constexpr int DownloadTickMs = 200; // one setting taken and acknowledged
constexpr int UploadTickMs = 125;   // one setting sent
constexpr int SpeedTickMs = 1000;   // one speed byte taken

// The longest the last byte of an exchange may take to reach the device before the exchange
// counts as failed. A byte normally reaches the system's driver at once; this is no pacing.
constexpr int HandOverWaitMs = 100;

} // namespace Pacing
