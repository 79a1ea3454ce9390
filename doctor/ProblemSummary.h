#pragma once

#include <QList>
#include <QString>

#include "Finding.h"

// The problems among the findings in a sentence or two, for a tooltip beside a status line: the
// first problem with what to do about it, then what else is wrong. Empty when nothing is.
QString problemsTooltip(const QList<Finding> &findings);
