#pragma once

#include <QString>

// Prepares the web engine the help window's way (see EngineSettings.h, and EngineSandbox.h for
// root). Call it before anything else of the engine: the help program calls it before its
// application object exists, so that the platform never loads an OpenGL driver. Later calls
// change nothing.
void prepareHelpWindow();

// Shows the help window on the web engine: opens it on helpAddress when it is not open (an
// empty browser when the address is empty), otherwise brings it forward without navigating.
// The first call prepares the engine if that has not been done and starts it; the window and
// the engine end with the application.
void showHelpWindow(const QString &helpAddress);
