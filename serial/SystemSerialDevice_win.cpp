/*
 * Makes the Win32 device for a port index, still unopened.
 */
#include "SystemSerialDevice.h"

#include "WinSerialDevice.h"

std::unique_ptr<SerialDevice> makeSystemSerialDevice(qint32 portIndex)
{
    return std::make_unique<WinSerialDevice>(portIndex);
}
