// The entry point of the ombrel-help module.

#include <QCoreApplication>
#include <QLoggingCategory>

#include <type_traits>

#include "EngineSandbox.h"
#include "EngineSettings.h"
#include "frmBrowser.h"
#include "HelpModuleEntry.h"

extern "C" Q_DECL_EXPORT void ombrelShowHelpBrowser(const QString &helpAddress)
{
    static bool prepared = false;
    if (!prepared) {
        turnOffSandboxIfRoot();
        prepareHelpEngine();
        // The engine reports its whole graphics set-up when it starts; QT_LOGGING_RULES can
        // still ask for it.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
        // The window's page, then its profile, must be gone before the engine shuts down with
        // the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete frmBrowser::instance();
            releaseHelpProfile();
        });
        prepared = true;
    }
    frmBrowser::showWindow(helpAddress);
    // The first showing has started the engine (later calls change nothing).
    restoreEnvironmentAfterEngineStart();
}

static_assert(std::is_same_v<decltype(&ombrelShowHelpBrowser), HelpModuleEntry::Function>);
