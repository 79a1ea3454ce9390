/*
 * Makes the Qt Serial Port device for a port index, still unopened.
 */
#include "SystemSerialDevice.h"

#include "QtSerialDevice.h"

std::unique_ptr<SerialDevice> makeSystemSerialDevice(qint32 portIndex)
{
    return std::make_unique<QtSerialDevice>(portIndex);
}
