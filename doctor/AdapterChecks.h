#pragma once

#include <QString>

#include <optional>

#include "Finding.h"
#include "SystemRoots.h"
#include "TtyFacts.h"

// The checks of what is behind a tty: the adapter and its driver, and what else on the system
// takes USB serial adapters.

// The adapter or port the kernel knows for the device, and its driver.
Finding adapterFinding(const QString &device, const TtyFacts &facts);

// An adapter plugged in that the kernel made no serial port of (see adaptersWithoutPort()).
Finding adapterWithoutPortFinding(const TtyFacts &facts);

// An FTDI adapter's latency timer; nothing for other devices.
std::optional<Finding> latencyFinding(const TtyFacts &facts);

// Whether ModemManager runs and may probe the adapter; nothing for a tty that is not a USB one.
std::optional<Finding> modemManagerFinding(const TtyFacts &facts, const SystemRoots &roots);
// The udev rule that tells ModemManager to leave this adapter alone, one line.
QString modemManagerIgnoreRule(const TtyFacts &facts);

// Whether brltty is installed with a udev rule that takes this adapter; nothing for a tty that
// is not a USB one.
std::optional<Finding> brlttyFinding(const TtyFacts &facts, const SystemRoots &roots);
