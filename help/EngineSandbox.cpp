#include "EngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void turnOffSandboxIfRoot()
{
#ifdef Q_OS_UNIX
    static const char Variable[] = "QTWEBENGINE_DISABLE_SANDBOX";
    // The engine reads the variable once, when it starts; a user may have set it already.
    if (geteuid() != 0 || qEnvironmentVariableIsSet(Variable))
        return;
    qputenv(Variable, QByteArrayLiteral("1"));
    std::fputs("ombrel: running as root, so the help browser runs without Chromium's sandbox\n",
               stderr);
#endif
}
