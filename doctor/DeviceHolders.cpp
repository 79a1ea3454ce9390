/*
 * Finds the programs that hold a device open by walking /proc. runningProcesses() lists the
 * processes, deviceHolders() follows the links to their open files and compares the targets with
 * the device, and holdersFinding() puts the result into words. Processes can end between these
 * steps, so a name that cannot be read stays empty and a vanished folder is skipped.
 */
#include "DeviceHolders.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <unistd.h>

using Verdict = Finding::Verdict;

namespace {

QString processName(const QString &folder)
{
    QFile comm(folder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(comm.readLine()).trimmed();
}

// Whether an open file's link names a file, not a pipe, socket or other kernel object
// ("pipe:[123]"): only files are looked at.
bool opensFile(const QString &fd)
{
    // Only the first character matters, so a tiny buffer will do: readlink() cuts a longer target
    // short without failing. It adds no closing zero, and the test for more than 0 keeps target[0]
    // from being read after a failure.
    char target[2];
    return ::readlink(QFile::encodeName(fd).constData(), target, sizeof target) > 0 &&
           target[0] == '/';
}

} // namespace

QList<RunningProcess> runningProcesses(const QString &procRoot)
{
    QList<RunningProcess> processes;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // /proc also has folders such as sys and bus; the ones named by a number are processes.
        if (!number)
            continue;
        processes << RunningProcess{pid, processName(procRoot + u'/' + entry)};
    }
    // Sorted by number, because a listing by name would put 10 before 9.
    std::sort(processes.begin(), processes.end(),
              [](const RunningProcess &a, const RunningProcess &b) { return a.pid < b.pid; });
    return processes;
}

bool isRunning(const QString &procRoot, const QString &name)
{
    // The match is exact, and Linux cuts comm to 15 characters, so a longer name would not be
    // found.
    const QList<RunningProcess> processes = runningProcesses(procRoot);
    return std::any_of(processes.cbegin(), processes.cend(),
                       [&](const RunningProcess &process) { return process.name == name; });
}

DeviceHolders deviceHolders(const QString &procRoot, const DeviceNode &device, qint64 ownPid)
{
    DeviceHolders found;
    for (const RunningProcess &process : runningProcesses(procRoot)) {
        if (process.pid == ownPid)
            continue;
        const QDir fds(procRoot + u'/' + QString::number(process.pid) + QStringLiteral("/fd"));
        if (!fds.exists())
            continue;
        if (!fds.isReadable()) {
            ++found.unseen;
            continue;
        }
        // QDir::System is needed because QDir otherwise leaves out links to devices, the very
        // entries looked for.
        const QStringList entries =
            fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const bool holds = std::any_of(entries.cbegin(), entries.cend(), [&](const QString &fd) {
            // opensFile() goes first, so links to pipes and sockets are not passed on to stat().
            return opensFile(fds.filePath(fd)) && DeviceNode::of(fds.filePath(fd)).isSameAs(device);
        });
        if (holds)
            found.holders << process;
    }
    return found;
}

Finding holdersFinding(const DeviceNode &device, const DeviceHolders &found)
{
    if (found.holders.isEmpty()) {
        QString seen = QStringLiteral("No other program has %1 open.").arg(device.path);
        // Unseen processes leave the verdict at Ok; the text says that the answer is incomplete.
        if (found.unseen > 0)
            seen += QStringLiteral(" (%1 programs of other users could not be looked at; run as "
                                   "root to see them too.)")
                        .arg(found.unseen);
        return {Finding::Check::InUse, Verdict::Ok, seen, QString()};
    }
    QStringList names;
    QStringList pids;
    for (const RunningProcess &holder : found.holders) {
        names << QStringLiteral("%1 (process %2)").arg(holder.name).arg(holder.pid);
        pids << QString::number(holder.pid);
    }
    const QString has = names.size() == 1 ? QStringLiteral("has") : QStringLiteral("have");
    return {
        Finding::Check::InUse, Verdict::Problem,
        QStringLiteral("%1 %2 %3 open.").arg(names.join(QStringLiteral(", ")), has, device.path),
        QStringLiteral("Close that program, or end it with kill %1: two programs on one line "
                       "take each other's bytes.")
            .arg(pids.join(u' '))};
}
