#pragma once

// Where the web engine is there, the help window is a program of its own, ombrel-help, which
// ombrel starts the first time the window is shown. They talk over the help program's standard
// input and output, a line each way per message, while it runs:
//
//   ombrel-help --stdin-commands [-- ADDRESS]
//
// opens the window on ADDRESS (an empty browser without one). On its standard input it takes
//   raise      bring the window forward, a minimized one included, without navigating
// and it ends when its standard input does (ombrel has gone). On its standard output it says
//   closed     the window has closed; the process is ending
namespace HelpChannel {

inline constexpr char ProgramName[] = "ombrel-help";
inline constexpr char StdinCommandsOption[] = "stdin-commands";
inline constexpr char RaiseCommand[] = "raise";
inline constexpr char ClosedMessage[] = "closed";

} // namespace HelpChannel
