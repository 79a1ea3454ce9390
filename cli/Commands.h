#pragma once

#include "CliArguments.h"
#include "Progress.h"

// Runs the command and returns the exit status (ExitStatus.h).
int runCommand(const CommandLine &line, Progress &progress);
