#pragma once

#include <QString>
#include <QStringList>

// Shows the help browser window. One that is not open opens on helpAddress (an empty browser
// when it is empty); one that is open is only brought forward.
void showHelpBrowser(const QString &helpAddress);

// The same, with the help window looked for at the given places: paths of the help program
// where the window is a program of its own (the web engine's), or of the help module without the
// system's suffix for loadable modules, which is added. When none can be started or loaded, a
// message says so and nothing else happens; the next call tries again.
void showHelpBrowser(const QString &helpAddress, const QStringList &locations);
