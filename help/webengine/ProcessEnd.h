#pragma once

#include <QtGlobal>

// Ends the process at once, without asking it (it is not answering). Used for the web engine's
// process that draws a page.
void endProcess(qint64 pid);
