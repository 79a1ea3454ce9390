#pragma once

#include <QString>
#include <QtGlobal>

// A sentence for the user on why a port could not be opened: the code from SioOpenFailure and
// the device behind the port (see PortNames.h). Empty for SioOk.
QString openFailureText(qint32 code, const QString &device);
