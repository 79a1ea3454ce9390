#pragma once

#include <QFile>
#include <QString>

// Memory of a running process from /proc/<pid>/status, in KiB, or -1 when it is gone:
// "VmRSS" is what it holds now, "VmHWM" the most it ever held.
inline qint64 processMemoryKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // A /proc file has no size: read it whole rather than line by line up to its end.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline qint64 residentKb(qint64 pid)
{
    return processMemoryKb(pid, "VmRSS");
}

inline qint64 peakResidentKb(qint64 pid)
{
    return processMemoryKb(pid, "VmHWM");
}

// Whether resident memory tells a leak. AddressSanitizer holds freed memory back on purpose, so
// in a build with it (the tests and the program share their build) memory grows without any
// leak; its own leak checker, which fails the program's exit, watches instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentMemoryTellsLeaks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ResidentMemoryTellsLeaks = false;
#else
constexpr bool ResidentMemoryTellsLeaks = true;
#endif
#else
constexpr bool ResidentMemoryTellsLeaks = true;
#endif

// Whether memory measured before and after stayed within the tolerance (or cannot tell).
inline bool stayedFlat(qint64 beforeKb, qint64 afterKb, qint64 toleranceKb)
{
    return beforeKb > 0 && afterKb > 0 &&
           (!ResidentMemoryTellsLeaks || afterKb - beforeKb < toleranceKb);
}
