#pragma once

#include <QString>

#include "Finding.h"
#include "serial/DeviceHolders.h"

// The programs other than the doctor's own that hold the device open, as the process table
// showed them; how many it could not look at, when none was seen.
Finding holdersFinding(const QString &device, const HolderSearch &found);
