#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include "Finding.h"

// The first polls of a set-up, paced as the window's Set Up Remote paces them (a poll '1', 200 ms
// for the answer, then the next poll), and everything that came back after each. The probe stops
// at the unit's 'C' (alone, or after a speed report that waited), after ProbePolls polls, or when
// the port closes (the device went away, or someone closed it to stop the probe).
constexpr int ProbePolls = 5;
constexpr int ProbeTickMs = 200;

struct ProbeReplies
{
    QList<QByteArray> replies; // what came back after each poll, in the order of the polls
    bool portClosed = false;   // the port closed before the probe had finished
};

// Polls the open port with the given index; runs the event loop meanwhile.
ProbeReplies probeLine(qint32 portIndex);

// What the replies say: the unit answered 'C', nothing came back, the line echoes the polls, the
// unit reports its speed but takes no connection, or noise.
Finding probeFinding(const ProbeReplies &probe);

// The findings with the probe's last: an on-board port chosen while an adapter is another
// number is only a note once the unit has answered on it.
QList<Finding> withProbe(QList<Finding> findings, const Finding &probe);
