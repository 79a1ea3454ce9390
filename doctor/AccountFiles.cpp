/*
 * Reads colon-separated group and passwd files and looks up entries by id. Both readers get their
 * lines from accountLines(), which returns an empty list for a file that cannot be opened, so a
 * missing file ends in no groups, or in a number in place of a user name.
 */
#include "AccountFiles.h"

#include <QFile>

namespace {

// The lines of a colon-separated account file, each cut into its fields.
QList<QStringList> accountLines(const QString &path)
{
    QList<QStringList> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        lines << line.split(u':');
    }
    return lines;
}

} // namespace

QList<GroupEntry> readGroupFile(const QString &path)
{
    QList<GroupEntry> groups;
    for (const QStringList &fields : accountLines(path)) {
        bool number = false;
        const uint gid = fields.value(2).toUInt(&number);
        if (fields.size() < 3 || !number)
            continue;
        GroupEntry group;
        group.name = fields[0];
        group.gid = gid;
        // An empty or missing fourth field gives no members: "dialout:x:20:" yields an empty list,
        // not one empty name.
        group.members = fields.value(3).split(u',', Qt::SkipEmptyParts);
        groups << group;
    }
    return groups;
}

std::optional<GroupEntry> groupWithId(const QList<GroupEntry> &groups, uint gid)
{
    for (const GroupEntry &group : groups) {
        if (group.gid == gid)
            return group;
    }
    return std::nullopt;
}

QString userNameOf(const QString &passwdPath, uint uid)
{
    for (const QStringList &fields : accountLines(passwdPath)) {
        bool number = false;
        // number is tested as well because toUInt() returns 0 on failure, which would otherwise
        // match root's id.
        if (fields.size() >= 3 && fields[2].toUInt(&number) == uid && number)
            return fields[0];
    }
    return QString::number(uid);
}
