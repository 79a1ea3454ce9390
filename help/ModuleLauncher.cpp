// The help window as a module loaded into the program (the text browser's edition).

#include <QLibrary>

#include "HelpLauncher.h"
#include "HelpModuleEntry.h"
#include "MissingHelp.h"

namespace {

// The module stays loaded for the rest of the run once its function has been found.
HelpModuleEntry::Function loadedEntry = nullptr;

HelpModuleEntry::Function loadEntry(const QStringList &locations, QStringList *problems)
{
    for (const QString &location : locations) {
        QLibrary module(location);
        if (!module.load()) {
            problems->append(module.errorString());
            continue;
        }
        if (auto entry = reinterpret_cast<HelpModuleEntry::Function>(
                module.resolve(HelpModuleEntry::FunctionName)))
            return entry;
        problems->append(module.errorString());
        module.unload();
    }
    return nullptr;
}

} // namespace

void showHelpBrowser(const QString &helpAddress, const QStringList &locations)
{
    if (!loadedEntry) {
        QStringList problems;
        loadedEntry = loadEntry(locations, &problems);
        if (!loadedEntry) {
            reportMissingHelp(QLatin1String(HelpModuleEntry::ModuleName), problems);
            return;
        }
    }
    loadedEntry(helpAddress);
}

void showHelpBrowser(const QString &helpAddress)
{
    showHelpBrowser(helpAddress, helpLocations(QLatin1String(HelpModuleEntry::ModuleName)));
}
