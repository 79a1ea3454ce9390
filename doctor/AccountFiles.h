#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The group and user files as the next login reads them ("name:x:id:members").
struct GroupEntry
{
    QString name;
    uint gid = 0;
    QStringList members;
};

QList<GroupEntry> readGroupFile(const QString &path);
std::optional<GroupEntry> groupWithId(const QList<GroupEntry> &groups, uint gid);

// The name of the user with this id in a passwd file; the number when none has it.
QString userNameOf(const QString &passwdPath, uint uid);
