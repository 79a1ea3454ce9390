#pragma once

#include "CliArguments.h"
#include "ConsoleSession.h"
#include "Progress.h"

// Runs the command on the port, variables and interrupts main() owns, and returns the exit
// status (ExitStatus.h).
int runCommand(const CliArguments &line, ConsoleParts parts, Progress &progress);
