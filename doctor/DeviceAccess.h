#pragma once

#include <QString>
#include <QtGlobal>

#include "Finding.h"
#include "SystemRoots.h"

// A device file as stat() sees it, following links.
struct DeviceNode
{
    QString path;
    bool exists = false;
    uint uid = 0;
    uint gid = 0;
    uint mode = 0; // the permission bits, 0777 at most

    static DeviceNode of(const QString &path);
};

// Who may open the device, against the user the process runs as and the groups of its login,
// and the group file for a group joined since.
Finding accessFinding(const DeviceNode &node, const ProcessIdentity &who, const SystemRoots &roots);

// "rw-rw----"
QString modeText(uint mode);
