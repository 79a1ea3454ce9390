#include "EngineSettings.h"

#include <QByteArray>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineProfile>

#include "EngineDefaults.h"

namespace {

// Chromium's switches for the help window; bench/results.md gives what each one saves.
//  --disable-gpu                 the page is text: Chromium composites it in software and never
//                                sets up OpenGL (with the settings in prepareHelpEngine(), no
//                                OpenGL driver is loaded at all).
//  --enable-low-end-device-mode  Chromium's settings for machines with little memory: smaller
//                                caches in the renderer, a JavaScript heap that favours size.
//  --renderer-process-limit=1    one renderer for the window's pages where Chromium may share
//                                one, instead of one per site.
//  --disable-features=BackForwardCache
//                                a page the window has left is not kept alive in memory for Back;
//                                Back loads it again.
constexpr char OwnSwitches[] = "--disable-gpu --enable-low-end-device-mode"
                               " --renderer-process-limit=1"
                               " --disable-features=BackForwardCache";

QWebEngineProfile *profile = nullptr;

} // namespace

void prepareHelpEngine()
{
    if (helpEngineDefaultsWanted())
        return;
    static const char Variable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
    QByteArray switches(OwnSwitches);
    const QByteArray given = qgetenv(Variable);
    if (!given.isEmpty())
        switches += ' ' + given;
    qputenv(Variable, switches);

    // The view shows the engine's frames through Qt Quick, which can draw them in software.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Asking the X11 platform whether it has OpenGL (the engine does, when it starts) loads the
    // OpenGL driver: on a display without a GPU, Mesa's software renderer with LLVM, the largest
    // single cost of the window. Nothing in the program draws with OpenGL, so the platform is
    // told that there is none; a user's own choice of integration is left alone.
    static const char GlIntegration[] = "QT_XCB_GL_INTEGRATION";
    if (!qEnvironmentVariableIsSet(GlIntegration))
        qputenv(GlIntegration, QByteArrayLiteral("none"));
}

QWebEngineProfile *helpProfile()
{
    if (helpEngineDefaultsWanted())
        return nullptr;
    if (!profile) {
        // A profile without a storage name is off the record.
        profile = new QWebEngineProfile;
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->setSpellCheckEnabled(false);
    }
    return profile;
}

void releaseHelpProfile()
{
    delete profile;
    profile = nullptr;
}
