#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The help window's program (ombrel-help) that the program with this process id started; 0 when
// it has none running.
inline qint64 helpProcessOf(qint64 program)
{
    const QString parent = QString::number(program);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...", the name in brackets and possibly with spaces in it
        const QString line = QString::fromLocal8Bit(stat.readAll());
        const qsizetype nameStart = line.indexOf(u'(') + 1;
        const qsizetype nameEnd = line.lastIndexOf(u')');
        if (nameStart <= 0 || nameEnd < nameStart ||
            line.mid(nameStart, nameEnd - nameStart) != u"ombrel-help")
            continue;
        if (line.mid(nameEnd + 2).section(u' ', 1, 1) == parent)
            return entry.toLongLong();
    }
    return 0;
}

// Whether the process has ended and been reaped.
inline bool processGone(qint64 pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}
