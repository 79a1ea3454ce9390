/*
 * Terminates a process through a handle opened for that one call.
 */
#include "ProcessEnd.h"

#include <windows.h>

void endProcess(qint64 pid)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    // OpenProcess gives null on failure, for instance when no process has that pid.
    if (!process)
        return;
    TerminateProcess(process, 1);
    CloseHandle(process);
}
