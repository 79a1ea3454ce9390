#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Where the doctor reads what the system knows about a serial port. thisMachine() gives the
// system's own places; tests give trees of their own. (Windows has none of them: there the
// device manager and the port itself are asked.)
struct SystemRoots
{
    QString sysfs;      // /sys: the tty's device, its driver, USB ids, the FTDI latency timer
    QString udevData;   // /run/udev/data: what udev's rules set for each device
    QString proc;       // /proc: the programs running and the files they hold open
    QString groupFile;  // /etc/group: the groups and their members, as the next login sees them
    QString passwdFile; // /etc/passwd: user names
    // The folders udev takes its rules from, the one that overrides the others first: a rules
    // file there replaces one of the same name in the later folders.
    QStringList udevRules;
    QString serialById; // /dev/serial/by-id

    static SystemRoots thisMachine();
};

// Who is asking: the process's user and the groups it runs with (those of its login, not those
// the group file lists now).
struct ProcessIdentity
{
    qint64 pid = 0;
    uint uid = 0;
    QString userName;
    QList<uint> groups; // the primary group and the supplementary ones

    static ProcessIdentity ofThisProcess();
};
