#pragma once

#include "CommandLine.h"
#include "ConsoleSession.h"
#include "Progress.h"

// Runs the command on the port, variables and interrupts main() owns, and returns the exit
// status (ExitStatus.h).
int runCommand(const CommandLine &line, ConsoleParts parts, Progress &progress);
