#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Which programs have a device open, as the system's process table tells (/proc on Linux: each
// process's fd folder holds a link per open descriptor). A descriptor counts when it leads to
// the same device, whatever name that program opened it by (for a pseudo-terminal, the same
// one: not one gone whose number it took, nor one of another container's set). Processes whose
// descriptors this user may not read (another user's, without root) are not seen; nor is anything
// where there is no such table.

struct DeviceHolder
{
    qint64 processId = 0;
    QString program; // its name as started, e.g. "ombrel-cli"; empty when it cannot be read

    friend bool operator==(const DeviceHolder &, const DeviceHolder &) = default;
};

// The processes holding the device, by process number. processRoot is the process table's
// folder; tests give a folder of their own.
QList<DeviceHolder> deviceHolders(const QString &device,
                                  const QString &processRoot = QStringLiteral("/proc"));

// For the reason a port would not open: "in use by ombrel-cli (process 4242)", several joined
// as "in use by picocom (process 17) and ombrel-cli (process 4242)". Empty for none.
QString inUseText(const QList<DeviceHolder> &holders);
