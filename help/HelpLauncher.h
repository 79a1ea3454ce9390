#pragma once

#include <QStringList>

// Shows the help browser window on HelpAddress, loading it first when it is not loaded.
void showHelpBrowser();

// The same, with the help window's module looked for at the given places (a path without the
// system's suffix for loadable modules, which is added). When no module can be loaded, a message
// says so and nothing else happens; the next call tries again.
void showHelpBrowser(const QStringList &moduleLocations);
