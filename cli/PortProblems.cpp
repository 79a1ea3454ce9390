/*
 * Finds out whether this user may read and write a device and which group owns it, then words a
 * refused open for the user. openProblem() touches no device itself and relies on the result of
 * deviceAccess().
 */
#include "PortProblems.h"

#include "serial/SioCodes.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

DeviceAccess deviceAccess(const QString &device)
{
    DeviceAccess access;
#ifdef Q_OS_UNIX
    const QByteArray path = device.toLocal8Bit();
    access.permitted = ::access(path.constData(), R_OK | W_OK) == 0;
    struct stat status
    {
    };
    // If stat() fails or the group id has no entry, the group stays empty and openProblem() sends
    // the user to the administrator.
    if (::stat(path.constData(), &status) == 0) {
        if (const group *owner = ::getgrgid(status.st_gid))
            access.group = QString::fromLocal8Bit(owner->gr_name);
    }
#else
    Q_UNUSED(device);
    access.permitted = true; // Windows refuses a port only while another program holds it
#endif
    return access;
}

QString openProblem(qint32 code, const QString &device, const DeviceAccess &access,
                    const QString &fallback)
{
    if (code != SioAccessDenied)
        return fallback;
    if (access.permitted)
        return QStringLiteral("%1 is busy: another program has it open (is ombrel or another "
                              "ombrel-cli running?)")
            .arg(device);
    if (access.group.isEmpty() || access.group == u"root")
        return QStringLiteral("no permission to open %1: ask the administrator for read and "
                              "write access to it")
            .arg(device);
    // The two-argument arg() fills both %2 places in one pass, so a % in the device name is left
    // alone.
    return QStringLiteral("no permission to open %1: it belongs to the group %2; join it with "
                          "sudo usermod -aG %2 \"$USER\" and log in again")
        .arg(device, access.group);
}
