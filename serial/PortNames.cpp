#include "PortNames.h"

#include <QtGlobal>

QString portVariableName(qint32 portIndex)
{
    return QStringLiteral("OMBREL_COM%1").arg(portIndex + 1);
}

QString unitPortName(qint32 portIndex)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portIndex + 1);
#else
    const QString configured =
        qEnvironmentVariable(portVariableName(portIndex).toLatin1().constData());
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/dev/ttyS%1").arg(portIndex);
#endif
}
