#pragma once

// How the console paces its exchanges with the unit: milliseconds between timer ticks.
namespace Pacing {

constexpr int SetUpTickMs = 200;    // a poll, then its reply, in turn
constexpr int DownloadTickMs = 200; // one setting taken and acknowledged
constexpr int UploadTickMs = 125;   // one setting sent
constexpr int SpeedTickMs = 1000;   // one speed byte taken

// The longest a byte of a frame (an upload's settings after 'W', a download's acknowledgements
// after 'R') may leave after the one before it. The unit tells a frame's bytes apart only by their
// order and pace, and gives a frame up after a second without a byte: a byte later than this
// (the program was held up: a laptop suspended, a process stopped) is not sent, and the exchange
// ends. Four upload ticks.
constexpr int FrameGapLimitMs = 4 * UploadTickMs;

// The longest the last byte of an exchange may take to reach the device before the exchange
// counts as failed. A byte normally reaches the system's driver at once; this is no pacing.
constexpr int HandOverWaitMs = 100;

} // namespace Pacing
