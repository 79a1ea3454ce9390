#pragma once

#include <QString>
#include <QtGlobal>

// Whoever may open a device, as far as this user is concerned.
struct DeviceAccess
{
    bool permitted = false; // this user may read and write it
    QString group;          // the group that owns it; empty when it has no name
};

// Looks the device up.
DeviceAccess deviceAccess(const QString &device);

// Why the unit's port would not open, for the user. code is the serial layer's reason
// (SioOpenFailure); for a port that refused access it tells a port another program holds from a
// user who lacks the permission, and then names the group to join. fallback is the reason the
// port's owner gave, used for every other code.
QString openProblem(qint32 code, const QString &device, const DeviceAccess &access,
                    const QString &fallback);
