#pragma once

#include <QString>
#include <QtGlobal>

// The device behind a port index (index n is COM n+1).
// On Windows that is COM<n+1>. Elsewhere it is the path in the environment variable
// OMBREL_COM<n+1> when set (OMBREL_COM1=/dev/ttyUSB0 points COM1 at a USB adapter),
// otherwise /dev/ttyS<n>.
QString unitPortName(qint32 portIndex);

// The environment variable that names COM<n+1>'s device, e.g. "OMBREL_COM1".
QString portVariableName(qint32 portIndex);
