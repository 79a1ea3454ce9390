#pragma once

#include <QString>
#include <QtGlobal>

#include "console/ConsoleVariables.h"

// Program-wide variables, alive for the whole run and never saved.

// Zero-based index of the unit's port, given to every serial call (0 is COM1).
inline qint16 PortIndex = 0;
// The one-based port number the user sees and types in the Ports window.
inline qint16 PortNumber = 0;
// The address the help browser opens when it loads; set by the Help menu.
inline QString HelpAddress;

// The main window's own variables. They live here, not in the window, because they keep their
// values when the main window is closed and loaded again.
inline ConsoleVariables Form1Variables;
