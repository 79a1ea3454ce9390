/*
 * Finds out who may open a serial device and words the advice for a user who may not.
 * lacksPermission asks whether this process is refused, devicePermission reads the owner, the
 * group and the mode bits, and permissionAdvice picks one of three messages from them.
 * PermissionNotice::take runs these in that order and hands out the text once per object. On
 * Windows the two checks find nothing, so no notice is given there.
 */
#include "PortPermission.h"

#include "SioCodes.h"

#ifndef Q_OS_WIN
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#endif

namespace {

#ifndef Q_OS_WIN
QString userName(uid_t user)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r also returns 0 when there is no such user and then leaves found null, so both are
    // checked. The name lies in buffer and is copied before that goes away.
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

QString groupName(gid_t id)
{
    std::vector<char> buffer(16384);
    struct group entry
    {
    };
    struct group *found = nullptr;
    if (getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(id);
}

// Whether the group database lists the user this process runs as in the group. That is what
// counts from the next login; the process itself keeps the groups it started with.
bool listedInGroup(gid_t group)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *user = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || !user)
        return false;
    int count = 64;
    std::vector<gid_t> groups(count);
    // A negative result means the array was too small, and count then holds the size needed: for
    // 70 groups the first call fails, the array grows to 70 and the second call fills it.
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    // Cuts off the unused zeros: for a user in 3 groups the other 61 entries would otherwise match
    // group 0.
    groups.resize(count);
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}
#endif

} // namespace

std::optional<DevicePermission> devicePermission(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return std::nullopt;
#else
    struct stat status
    {
    };
    if (device.isEmpty() || ::stat(QFile::encodeName(device).constData(), &status) != 0)
        return std::nullopt;
    DevicePermission permission;
    permission.device = device;
    permission.owner = userName(status.st_uid);
    permission.group = groupName(status.st_gid);
    // Both bits are needed, as the port is opened for reading and writing: 0660 passes, 0640 does
    // not.
    permission.groupMayOpen = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    permission.userListedInGroup = listedInGroup(status.st_gid);
    return permission;
#endif
}

bool lacksPermission(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return false;
#else
    if (device.isEmpty())
        return false;
    // Checked for the effective user and groups, the ones an open is checked for.
    if (faccessat(AT_FDCWD, QFile::encodeName(device).constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return false;
    // Other errors, such as ENOENT for a device that is not there, do not count as missing
    // permission.
    return errno == EACCES;
#endif
}

QString addToGroupCommand(const QString &group)
{
    return QStringLiteral("sudo usermod -aG %1 \"$USER\"").arg(group);
}

QString permissionAdvice(qint32 portNumber, const DevicePermission &permission)
{
    const QString opening = QStringLiteral("Port %1 is %2, which you may not use.\n\n")
                                .arg(portNumber)
                                .arg(permission.device);
    // Comes before the membership check, since being in the group is no help when the group itself
    // may not open the device.
    if (!permission.groupMayOpen)
        return opening +
               QStringLiteral("Only its owner, %1, may use it: its group, %2, may not, so joining "
                              "that group would not help. Ask whoever looks after this computer "
                              "to let you use the device.")
                   .arg(permission.owner, permission.group);
    if (permission.userListedInGroup)
        return opening +
               QStringLiteral("Only members of the group %1 may use it. You are in that group, but "
                              "this session started before you were added: log out and log in "
                              "again, then start the program again.")
                   .arg(permission.group);
    return opening +
           QStringLiteral("Only members of the group %1 may use it. To add yourself to that group, "
                          "type this command in a terminal (it needs administrator rights and "
                          "asks for your password):\n\n"
                          "%2\n\n"
                          "Then log out and log in again: the new group counts from your next "
                          "login.")
               .arg(permission.group, addToGroupCommand(permission.group));
}

QString PermissionNotice::take(qint32 openFailure, qint32 portNumber, const QString &device)
{
    if (m_given || openFailure != SioAccessDenied || !lacksPermission(device))
        return QString();
    const std::optional<DevicePermission> permission = devicePermission(device);
    if (!permission)
        return QString();
    // Set only once there is a text to give, so calls that return empty do not use up the notice.
    m_given = true;
    return permissionAdvice(portNumber, *permission);
}
