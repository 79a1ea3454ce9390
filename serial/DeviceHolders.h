#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Which programs have a device open, as the system's process table tells (/proc on Linux: each
// process's fd folder holds a link per open descriptor). A descriptor counts when it leads to
// the same device, whatever name that program opened it by (for a pseudo-terminal, the same
// one: not one gone whose number it took, nor one of another container's set). Processes whose
// descriptors this user may not read (another user's, without root) are not seen, only counted;
// nothing is seen where there is no such table.

// A process of the table.
struct RunningProcess
{
    qint64 processId = 0;
    QString program; // its name as started, e.g. "ombrel-cli"; empty when it cannot be read

    friend bool operator==(const RunningProcess &, const RunningProcess &) = default;
};
using DeviceHolder = RunningProcess;

// What a look through the table found.
struct HolderSearch
{
    QList<DeviceHolder> holders; // by process number
    int unseen = 0;              // processes whose descriptors could not be looked at
};

// The processes holding the device, but leftOut (the asking process, when it holds the device
// itself). processRoot is the process table's folder; tests give a folder of their own.
HolderSearch findDeviceHolders(const QString &device, const QString &processRoot,
                               qint64 leftOut = 0);
// The holders alone, none left out.
QList<DeviceHolder> deviceHolders(const QString &device,
                                  const QString &processRoot = QStringLiteral("/proc"));

// Every process of the table, by process number.
QList<RunningProcess> runningProcesses(const QString &processRoot);

// For the reason a port would not open: "in use by ombrel-cli (process 4242)", several joined
// as "in use by picocom (process 17) and ombrel-cli (process 4242)". Empty for none.
QString inUseText(const QList<DeviceHolder> &holders);
