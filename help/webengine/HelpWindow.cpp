#include "HelpWindow.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "EngineSandbox.h"
#include "EngineSettings.h"
#include "frmBrowser.h"
#include "SharedOpenGLContext.h"

void prepareHelpWindow()
{
    static bool prepared = false;
    if (prepared)
        return;
    turnOffSandboxIfRoot();
    prepareHelpEngine();
    // Before the application object, the platform then makes no shared context of its own
    // (which, on a display with OpenGL, would load the driver).
    provideSharedOpenGLContext();
    // The engine reports its whole graphics set-up when it starts; QT_LOGGING_RULES can still
    // ask for it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    prepared = true;
}

void showHelpWindow(const QString &helpAddress)
{
    static bool started = false;
    if (!started) {
        prepareHelpWindow();
        // The window's page, then its profile, must be gone before the engine shuts down with
        // the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete frmBrowser::instance();
            releaseHelpProfile();
        });
        started = true;
    }
    frmBrowser::showWindow(helpAddress);
    // The first showing has started the engine (later calls change nothing).
    restoreEnvironmentAfterEngineStart();
}
