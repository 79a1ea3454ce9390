/*
 * Finds the programs that have a device open by walking the process table's folder. processIds
 * picks out the processes, holds compares what each one's descriptors lead to with the wanted
 * device, and programName supplies the name to show. Nothing is kept between calls, and processes
 * may end during the walk, so a folder or file that has gone is passed over or read as empty.
 * inUseText turns the result into words for the user.
 */
#include "DeviceHolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include "DeviceIdentity.h"

namespace {

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name it was started by (the file name of its first argument), else the kernel's short
// name for it.
QString programName(const QDir &process)
{
    // The arguments in cmdline are separated by zero bytes, so "/usr/bin/picocom", a zero byte and
    // "-b" give "picocom". Kernel threads have an empty cmdline, which is why comm is read next;
    // its text ends with a line break that trimmed removes.
    const QByteArray arguments = fileText(process.filePath(QStringLiteral("cmdline")));
    const QString first = QString::fromLocal8Bit(arguments.left(arguments.indexOf('\0')));
    if (!first.isEmpty())
        return QFileInfo(first).fileName();
    return QString::fromLocal8Bit(fileText(process.filePath(QStringLiteral("comm")))).trimmed();
}

// The table's folders that are processes, by process number.
QList<qint64> processIds(const QDir &root)
{
    QList<qint64> ids;
    // The table also holds folders such as "sys", which are no numbers and drop out. The sort is
    // needed because the folder is listed by name, which puts 10 before 9.
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 processId = name.toLongLong(&number);
        if (number && processId > 0)
            ids.append(processId);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool holds(const QDir &descriptors, const DeviceIdentity &device)
{
    // System: the links of a real table lead to devices and sockets, which are no files.
    const QStringList names = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                    QDir::NoDotAndDotDot);
    // Stops at the first match, so a process with the device open twice is still one holder. A
    // descriptor closed meanwhile gives an identity with number 0, which never equals a wanted
    // device.
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
        return deviceIdentity(descriptors.filePath(name)) == device;
    });
}

} // namespace

HolderSearch findDeviceHolders(const QString &device, const QString &processRoot, qint64 leftOut)
{
    const DeviceIdentity wanted = deviceIdentity(device);
    // Descriptors that lead to plain files or sockets have number 0 too. Without this return, a
    // path that is no device would match them and name unrelated programs as holders.
    if (!wanted.isDevice())
        return {};
    HolderSearch found;
    const QDir root(processRoot);
    for (const qint64 processId : processIds(root)) {
        // The default of 0 leaves nobody out, because processIds returns only numbers above 0.
        if (processId == leftOut)
            continue;
        const QDir process(root.filePath(QString::number(processId)));
        const QDir descriptors(process.filePath(QStringLiteral("fd")));
        if (!descriptors.exists()) // ended meanwhile
            continue;
        // Counted apart, so that a caller can tell "nobody holds it" from "some could not be
        // looked at".
        if (!descriptors.isReadable())
            ++found.unseen;
        else if (holds(descriptors, wanted))
            found.holders.append({processId, programName(process)});
    }
    return found;
}

QList<DeviceHolder> deviceHolders(const QString &device, const QString &processRoot)
{
    return findDeviceHolders(device, processRoot).holders;
}

QList<RunningProcess> runningProcesses(const QString &processRoot)
{
    const QDir root(processRoot);
    QList<RunningProcess> processes;
    for (const qint64 processId : processIds(root))
        processes.append({processId, programName(QDir(root.filePath(QString::number(processId))))});
    return processes;
}

QString inUseText(const QList<DeviceHolder> &holders)
{
    QStringList each;
    for (const DeviceHolder &holder : holders) {
        each << QStringLiteral("%1 (process %2)")
                    .arg(holder.program.isEmpty() ? QStringLiteral("a program") : holder.program)
                    .arg(holder.processId);
    }
    if (each.isEmpty())
        return QString();
    // The last holder is taken off so that it can follow "and": three of them read "in use by a, b
    // and c", a single one stands alone.
    const QString last = each.takeLast();
    return QStringLiteral("in use by ") +
           (each.isEmpty() ? last
                           : each.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}
