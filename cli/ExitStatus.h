#pragma once

// ombrel-cli's exit statuses, as --help and the manual page list them.
namespace ExitStatus {

constexpr int Done = 0;
constexpr int NoAnswer = 1;        // no answer, a transfer incomplete or interrupted, a reading
                                   // refused as noisy, a reset not confirmed
constexpr int BadInput = 2;        // bad usage or bad input: nothing was sent
constexpr int PortUnavailable = 3; // the port cannot be opened
constexpr int NotVerified = 4;     // the unit does not hold what was written
constexpr int HistoryNotKept = 5;  // the history line was lost (write or reset did its work), or
                                   // cannot be written (found first: nothing was sent)
constexpr int OutputFailed = 6;    // standard output or the CSV file could not be written
constexpr int Interrupted = 130;   // Ctrl-C, SIGTERM or SIGHUP before the command finished

} // namespace ExitStatus
