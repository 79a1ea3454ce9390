/*
 * Fills in where the doctor reads on this machine and which user and groups it runs as. The paths
 * are plain constants and are not checked for existence here.
 */
#include "SystemRoots.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

SystemRoots SystemRoots::thisMachine()
{
    SystemRoots roots;
    roots.sysfs = QStringLiteral("/sys");
    roots.udevData = QStringLiteral("/run/udev/data");
    roots.proc = QStringLiteral("/proc");
    roots.groupFile = QStringLiteral("/etc/group");
    roots.passwdFile = QStringLiteral("/etc/passwd");
    roots.udevRules = {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d"),
                       QStringLiteral("/lib/udev/rules.d")};
    roots.serialById = QStringLiteral("/dev/serial/by-id");
    return roots;
}

ProcessIdentity ProcessIdentity::ofThisProcess()
{
    ProcessIdentity identity;
    identity.pid = getpid();
    // The effective ids are used, here and for the group, because those decide access to a device
    // file.
    identity.uid = geteuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    // The entry's texts lie in buffer, so the name is copied while buffer is alive. A user without
    // an entry also returns 0 but leaves found null, and the name stays empty.
    if (getpwuid_r(identity.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        identity.userName = QString::fromLocal8Bit(found->pw_name);
    identity.groups << getegid();
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        // A failure gives -1, and the loop then adds nothing. The list may or may not include the
        // effective group, hence the test for duplicates.
        const int got = getgroups(count, groups.data());
        for (int i = 0; i < got; ++i) {
            if (!identity.groups.contains(groups[static_cast<size_t>(i)]))
                identity.groups << groups[static_cast<size_t>(i)];
        }
    }
    return identity;
}
