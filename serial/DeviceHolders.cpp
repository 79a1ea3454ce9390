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
    const QByteArray arguments = fileText(process.filePath(QStringLiteral("cmdline")));
    const QString first = QString::fromLocal8Bit(arguments.left(arguments.indexOf('\0')));
    if (!first.isEmpty())
        return QFileInfo(first).fileName();
    return QString::fromLocal8Bit(fileText(process.filePath(QStringLiteral("comm")))).trimmed();
}

bool holds(const QDir &process, const DeviceIdentity &device)
{
    const QDir descriptors(process.filePath(QStringLiteral("fd")));
    // System: the links of a real table lead to devices and sockets, which are no files.
    const QStringList names = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                    QDir::NoDotAndDotDot);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
        return deviceIdentity(descriptors.filePath(name)) == device;
    });
}

} // namespace

QList<DeviceHolder> deviceHolders(const QString &device, const QString &processRoot)
{
    const DeviceIdentity wanted = deviceIdentity(device);
    if (!wanted.isDevice())
        return {};
    QList<DeviceHolder> holders;
    const QDir root(processRoot);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 processId = name.toLongLong(&number);
        if (!number || processId <= 0)
            continue;
        const QDir process(root.filePath(name));
        if (holds(process, wanted))
            holders.append({processId, programName(process)});
    }
    std::sort(holders.begin(), holders.end(), [](const DeviceHolder &a, const DeviceHolder &b) {
        return a.processId < b.processId;
    });
    return holders;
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
    const QString last = each.takeLast();
    return QStringLiteral("in use by ") +
           (each.isEmpty() ? last
                           : each.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}
