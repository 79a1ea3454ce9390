#pragma once

#include <QtGlobal>

// Whether the help window should run the web engine as it comes, with none of the program's own
// switches and settings: only in a build with the test hooks, for the benchmark that compares
// the two, when OMBREL_HELP_ENGINE_DEFAULTS is set. The program as packaged always uses its own.
inline bool helpEngineDefaultsWanted()
{
#ifdef OMBREL_TEST_HOOKS
    return qEnvironmentVariableIsSet("OMBREL_HELP_ENGINE_DEFAULTS");
#else
    return false;
#endif
}
