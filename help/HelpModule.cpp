// The entry point of the ombrel-help module.

#include <QCoreApplication>

#include <type_traits>

#include "EngineSandbox.h"
#include "frmBrowser.h"
#include "HelpModuleEntry.h"

extern "C" Q_DECL_EXPORT void ombrelShowHelpBrowser(const QString &helpAddress)
{
    static bool engineReady = false;
    if (!engineReady) {
        turnOffSandboxIfRoot();
        // The window's page must be gone before the engine shuts down with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                         [] { delete frmBrowser::instance(); });
        engineReady = true;
    }
    frmBrowser::showWindow(helpAddress);
}

static_assert(std::is_same_v<decltype(&ombrelShowHelpBrowser), HelpModuleEntry::Function>);
