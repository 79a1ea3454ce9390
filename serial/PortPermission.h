#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Why this user may not open a serial device, and what to do about it.
//
// On Linux serial devices belong to a group (usually dialout) whose members may read and write
// them; someone outside it gets "permission denied", and joining it counts only from the next
// login.

struct DevicePermission
{
    QString device;                 // as given, e.g. /dev/ttyUSB0
    QString owner;                  // the owning user's name (its number when it has none)
    QString group;                  // the owning group's name (its number when it has none)
    bool groupMayOpen = false;      // the group may read and write the device
    bool userListedInGroup = false; // the group database lists this user in the group
};

// The owner and group of a device (following links); nothing when it cannot be looked at.
std::optional<DevicePermission> devicePermission(const QString &device);

// True when the device exists and this process may not both read and write it because of its
// permissions. False when it may, and when the device is not there.
bool lacksPermission(const QString &device);

// The command that adds the user to a group: sudo usermod -aG dialout "$USER"
QString addToGroupCommand(const QString &group);

// The message for a port that could not be opened for lack of permission: the group that may
// open the device, the command that adds the user to it, and that it counts from the next login.
QString permissionAdvice(qint32 portNumber, const DevicePermission &permission);

// Tells the user about missing permission once in a run: the first failed open for that reason
// gets the message text, every other call gets an empty string.
class PermissionNotice
{
public:
    // openFailure is the port's SioOpenFailure code, device the path that was tried.
    QString take(qint32 openFailure, qint32 portNumber, const QString &device);
    bool given() const { return m_given; }

private:
    bool m_given = false;
};
