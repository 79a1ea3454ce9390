#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include "serial/Sio.h"

// The next byte SioGetc gives, waiting up to two seconds for one to come in.
inline qint32 nextByte(qint32 port)
{
    QDeadlineTimer deadline(2000);
    qint32 byte = SioGetc(port);
    while (byte == SioNoData && !deadline.hasExpired()) {
        QTest::qWait(5);
        byte = SioGetc(port);
    }
    return byte;
}
