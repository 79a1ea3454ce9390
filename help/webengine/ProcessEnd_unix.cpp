/*
 * Ends one process with SIGKILL, which it cannot catch.
 */
#include "ProcessEnd.h"

#include <signal.h>

void endProcess(qint64 pid)
{
    // For kill, zero or a negative pid would address process groups.
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}
