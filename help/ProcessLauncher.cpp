// The help window as a program of its own (the web engine's edition): the engine, its helper
// processes and their memory come and go with the window, and a fault of the engine ends only
// the help window, never the program's exchanges with the unit.

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include "HelpChannel.h"
#include "HelpLauncher.h"
#include "HelpProcess.h"
#include "MissingHelp.h"

namespace {

// The run whose window is shown; a run that has said its window closed may still be ending.
QPointer<HelpProcess> shownHelp;

} // namespace

void showHelpBrowser(const QString &helpAddress, const QStringList &locations)
{
    if (shownHelp && shownHelp->windowOpen()) {
        shownHelp->raise();
        return;
    }
    QStringList problems;
    for (const QString &location : locations) {
        const QFileInfo program(location);
        if (!program.isFile() || !program.isExecutable()) {
            problems << location + QStringLiteral(": no such program");
            continue;
        }
        auto *help = new HelpProcess(qApp);
        QString problem;
        if (help->start(program.filePath(), helpAddress, &problem)) {
            shownHelp = help;
            return;
        }
        delete help;
        problems << problem;
    }
    reportMissingHelp(QLatin1String(HelpChannel::ProgramName), problems);
}

void showHelpBrowser(const QString &helpAddress)
{
    showHelpBrowser(helpAddress, helpLocations(QLatin1String(HelpChannel::ProgramName)));
}
