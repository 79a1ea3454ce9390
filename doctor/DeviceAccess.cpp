/*
 * Tells whether the user may read and write a device file, and what to do if not. DeviceNode::of()
 * takes owner, group and permission bits from stat(), and accessFinding() holds them against the
 * process's identity and the account files. The device itself is not opened. accessFinding() does
 * not look at exists, so its caller has to check that first.
 */
#include "DeviceAccess.h"

#include <QFile>

#include <sys/stat.h>

#include "AccountFiles.h"
#include "serial/PortPermission.h"

using Verdict = Finding::Verdict;

DeviceNode DeviceNode::of(const QString &path)
{
    DeviceNode node;
    node.path = path;
    struct stat status
    {
    };
    // On failure exists stays false and the ids stay 0, which would read as root's; they mean
    // nothing without exists.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return node;
    node.exists = true;
    node.uid = status.st_uid;
    node.gid = status.st_gid;
    // The mask drops the file type: 020660, a character device, becomes 0660.
    node.mode = status.st_mode & 0777;
    return node;
}

QString modeText(uint mode)
{
    QString text;
    // Shifts 6, 3 and 0 pick the bits of owner, group and others: 0660 gives 6, 6 and 0, so
    // "rw-rw----".
    for (int shift = 6; shift >= 0; shift -= 3) {
        text += (mode >> shift) & 4 ? u'r' : u'-';
        text += (mode >> shift) & 2 ? u'w' : u'-';
        text += (mode >> shift) & 1 ? u'x' : u'-';
    }
    return text;
}

Finding accessFinding(const DeviceNode &node, const ProcessIdentity &who, const SystemRoots &roots)
{
    const QList<GroupEntry> groups = readGroupFile(roots.groupFile);
    const std::optional<GroupEntry> group = groupWithId(groups, node.gid);
    const QString groupName = group ? group->name : QString::number(node.gid);
    const QString owner = userNameOf(roots.passwdFile, node.uid);
    const QString seen = QStringLiteral("%1 belongs to %2 and the group %3 (%4)")
                             .arg(node.path, owner, groupName, modeText(node.mode));
    // Reading (4) and writing (2) are both needed: with mode 0640 the group has 4, and 4 & 6 is
    // not 6.
    const auto readWrite = [&](int shift) { return ((node.mode >> shift) & 6) == 6; };

    Finding finding{Finding::Check::Access, Verdict::Ok, QString(), QString()};
    if (who.uid == 0) {
        finding.seen = seen + QStringLiteral(": you run as root, who may open any device.");
    } else if (who.uid == node.uid && readWrite(6)) {
        finding.seen = seen + QStringLiteral(": it is yours.");
    } else if (readWrite(0)) {
        finding.seen = seen + QStringLiteral(": everyone may open it.");
    } else if (readWrite(3) && who.groups.contains(node.gid)) {
        finding.seen = seen + QStringLiteral(": you are in that group.");
    } else if (readWrite(3) && group && group->members.contains(who.userName)) {
        // The group file lists the user, but the running process lacks the group, or the case
        // before would have matched.
        finding.verdict = Verdict::Problem;
        finding.seen = seen + QStringLiteral(": you are in the group %1, but not in this login "
                                             "yet.")
                                  .arg(groupName);
        finding.advice = QStringLiteral("Log out and log in again: a group counts from the next "
                                        "login. Until then, newgrp %1 starts a shell that has it.")
                             .arg(groupName);
    } else if (readWrite(3)) {
        finding.verdict = Verdict::Problem;
        finding.seen = seen + QStringLiteral(": only members of %1 may open it, and you are not "
                                             "one.")
                                  .arg(groupName);
        finding.advice = QStringLiteral("Add yourself to the group with %1, then log out and log "
                                        "in again.")
                             .arg(addToGroupCommand(groupName));
    } else {
        // Neither the group nor others have both bits here, so the advice is not to join the
        // group.
        finding.verdict = Verdict::Problem;
        finding.seen = seen + QStringLiteral(": only its owner, %1, may open it.").arg(owner);
        finding.advice = QStringLiteral("Ask whoever looks after this computer to let you use the "
                                        "device; joining its group would not help.");
    }
    return finding;
}
