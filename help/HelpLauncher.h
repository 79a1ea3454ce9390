#pragma once

#include <QString>
#include <QStringList>

// Shows the help browser window. One that is not loaded is loaded and opens helpAddress (nothing
// when it is empty); one that is loaded is only brought forward.
void showHelpBrowser(const QString &helpAddress);

// The same, with the help window's module looked for at the given places (a path without the
// system's suffix for loadable modules, which is added). When no module can be loaded, a message
// says so and nothing else happens; the next call tries again.
void showHelpBrowser(const QString &helpAddress, const QStringList &moduleLocations);
