/*
 * Opens the help window through a function looked up at run time in a separately loaded module.
 * showHelpBrowser tries the locations in order on first use, keeps the function it finds and calls
 * it directly from then on. Failures are collected along the way and shown only when every
 * location has failed.
 */
#include "HelpLauncher.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMessageBox>

#include "common/BuiltInSettings.h"
#include "HelpModuleEntry.h"
#ifdef OMBREL_HELP_WEB_ENGINE
#include "webengine/SharedOpenGLContext.h"
#endif

namespace {

// The module stays loaded for the rest of the run once its function has been found.
HelpModuleEntry::Function loadedEntry = nullptr;

HelpModuleEntry::Function loadEntry(const QStringList &locations, QStringList *problems)
{
#ifdef OMBREL_HELP_WEB_ENGINE
    // Before the engine's library comes in with the module.
    provideSharedOpenGLContext();
#endif
    for (const QString &location : locations) {
        QLibrary module(location);
        // A failed location only adds its reason to the list, so a later one can still succeed.
        if (!module.load()) {
            problems->append(module.errorString());
            continue;
        }
        // Returning lets the QLibrary object go, but its destructor does not unload the library,
        // so the function pointer stays valid.
        if (auto entry = reinterpret_cast<HelpModuleEntry::Function>(
                module.resolve(HelpModuleEntry::FunctionName)))
            return entry;
        // Read before unload(), which may change the error text.
        problems->append(module.errorString());
        module.unload();
    }
    return nullptr;
}

void reportMissingModule(const QStringList &problems)
{
    QMessageBox box(QMessageBox::Warning, BuiltInSettings::ProgramName,
                    QStringLiteral("The help window cannot be opened: its part of the program, "
                                   "%1, is missing or damaged. Reinstalling ombrel puts it back.")
                        .arg(QLatin1String(HelpModuleEntry::ModuleName)),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setInformativeText(problems.join(u'\n'));
    box.exec();
}

// Beside the program (the build tree, and Windows), then <prefix>/lib/ombrel for an installed
// program in <prefix>/bin.
QStringList helpModuleLocations()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString name = QLatin1String(HelpModuleEntry::ModuleName);
    return {programDir.filePath(name),
            QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/ombrel/") + name))};
}

} // namespace

void showHelpBrowser(const QString &helpAddress, const QStringList &moduleLocations)
{
    // Only a success is remembered, so a failed call searches again next time; after a success
    // moduleLocations is no longer looked at.
    if (!loadedEntry) {
        QStringList problems;
        loadedEntry = loadEntry(moduleLocations, &problems);
        if (!loadedEntry) {
            reportMissingModule(problems);
            return;
        }
    }
    loadedEntry(helpAddress);
}

void showHelpBrowser(const QString &helpAddress)
{
    showHelpBrowser(helpAddress, helpModuleLocations());
}
