#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "DeviceAccess.h"
#include "Finding.h"

// The programs running, as /proc lists them.
struct RunningProcess
{
    qint64 pid = 0;
    QString name; // its comm: "minicom", "ModemManager"
};
QList<RunningProcess> runningProcesses(const QString &procRoot);
bool isRunning(const QString &procRoot, const QString &name);

// Who holds the device open: every process whose open files (/proc/PID/fd) lead to it, under any
// of its names, this process (ownPid) left out. Processes whose files may not be looked at (other
// users', without root) are counted in unseen.
struct DeviceHolders
{
    QList<RunningProcess> holders;
    int unseen = 0;
};
DeviceHolders deviceHolders(const QString &procRoot, const DeviceNode &device, qint64 ownPid);

Finding holdersFinding(const DeviceNode &device, const DeviceHolders &found);
