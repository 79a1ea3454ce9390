#pragma once

#include "CliArguments.h"
#include "ConsoleSession.h"
#include "Progress.h"

// ombrel-cli doctor: what may keep the unit's port from working, each finding with its verdict,
// what was seen and what to do; with --probe also what the first polls of a set-up brought back.
// Ends with 0 when nothing is wrong, 1 when a problem was found, 3 when there is no such port.
int runDoctor(const CliArguments &line, ConsoleParts parts, Progress &progress);
