#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "Finding.h"

// The problems among the findings in a sentence or two, for a tooltip beside a status line: the
// first problem with what to do about it, then what else is wrong. Empty when nothing is.
QString problemsTooltip(const QList<Finding> &findings);

// The same for COM<portNumber> on this machine now, found without sending anything; empty for a
// number that is no COM number. portOpenHere: this program has the port open itself.
QString portProblemsTooltip(qint32 portNumber, bool portOpenHere);
