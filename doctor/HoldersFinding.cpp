/*
 * Turns the result of a search for programs holding a device into one InUse finding. A single
 * holder is enough for a Problem; without one the verdict is Ok, even if some programs could not
 * be looked at.
 */
#include "HoldersFinding.h"

#include <QStringList>

using Verdict = Finding::Verdict;

Finding holdersFinding(const QString &device, const HolderSearch &found)
{
    if (found.holders.isEmpty()) {
        QString seen = QStringLiteral("No other program has %1 open.").arg(device);
        if (found.unseen > 0)
            seen += QStringLiteral(" (%1 programs of other users could not be looked at; run as "
                                   "root to see them too.)")
                        .arg(found.unseen);
        return {Finding::Check::InUse, Verdict::Ok, seen, QString()};
    }
    QStringList names;
    QStringList pids;
    for (const DeviceHolder &holder : found.holders) {
        // Names and process numbers are gathered in the same order. Holders a (12) and b (40) give
        // "a (process 12), b (process 40) have ... open" and "kill 12 40".
        names << QStringLiteral("%1 (process %2)").arg(holder.program).arg(holder.processId);
        pids << QString::number(holder.processId);
    }
    const QString has = names.size() == 1 ? QStringLiteral("has") : QStringLiteral("have");
    return {Finding::Check::InUse, Verdict::Problem,
            QStringLiteral("%1 %2 %3 open.").arg(names.join(QStringLiteral(", ")), has, device),
            QStringLiteral("Close that program, or end it with kill %1: two programs on one line "
                           "take each other's bytes.")
                .arg(pids.join(u' '))};
}
