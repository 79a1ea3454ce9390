#include "EngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

void turnOffSandboxIfRoot()
{
    static const char Variable[] = "QTWEBENGINE_DISABLE_SANDBOX";
    // The engine reads the variable once, when it starts; a user may have set it already.
    if (!runningAsRoot() || qEnvironmentVariableIsSet(Variable))
        return;
    qputenv(Variable, QByteArrayLiteral("1"));
    std::fputs("ombrel: running as root, so the help browser runs without Chromium's sandbox "
               "and shows only the user's guide\n",
               stderr);
}

bool onlinePagesAllowed()
{
#ifdef OMBREL_TEST_HOOKS
    if (qEnvironmentVariableIsSet("OMBREL_HELP_ONLINE_AS_ROOT"))
        return true;
#endif
    return !runningAsRoot();
}
