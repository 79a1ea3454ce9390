#include "DeviceIdentity.h"

// A COM port is named by the system, once: its name is the device.
DeviceIdentity deviceIdentity(const QString &path)
{
    Q_UNUSED(path);
    return {};
}
