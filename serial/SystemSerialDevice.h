#pragma once

#include <QtGlobal>

#include <memory>

class SerialDevice;

// The device that talks to a real port on this system, for a port index (index n is COM n+1):
// a QtSerialDevice on Linux, a WinSerialDevice on Windows. One file per platform makes it.
std::unique_ptr<SerialDevice> makeSystemSerialDevice(qint32 portIndex);
