#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One byte of ombrel-unit's --log: which way it went, its value and when, in milliseconds of
// the system's monotonic clock.
struct LoggedByte
{
    double ms;
    bool fromPc;
    quint8 value;
};

// The bytes of a log, in the order they passed; event lines are left out.
QList<LoggedByte> readUnitLog(const QString &path);

// The times of the bytes sent one way, of one value or (value -1) of any.
QList<double> timesOf(const QList<LoggedByte> &log, bool fromPc, int value = -1);
// The values sent one way, in order.
QList<quint8> valuesOf(const QList<LoggedByte> &log, bool fromPc);
// The gaps between consecutive times.
QList<double> spacings(const QList<double> &times);

// Now, on the clock the log uses.
double monotonicNowMs();
