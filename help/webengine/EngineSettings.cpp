#include "EngineSettings.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QOpenGLContext>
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

// The environment as it was before prepareHelpEngine(), for the variables it sets.
struct SavedVariable
{
    const char *name;
    bool wasSet = false;
    QByteArray value;
};
SavedVariable savedVariables[] = {{"QTWEBENGINE_CHROMIUM_FLAGS", false, {}},
                                  {"QT_XCB_GL_INTEGRATION", false, {}}};

void setVariable(SavedVariable &variable, const QByteArray &value)
{
    variable.wasSet = qEnvironmentVariableIsSet(variable.name);
    variable.value = qgetenv(variable.name);
    qputenv(variable.name, value);
}

} // namespace

void prepareHelpEngine()
{
    if (helpEngineDefaultsWanted())
        return;
    SavedVariable &flags = savedVariables[0];
    QByteArray switches(OwnSwitches);
    const QByteArray given = qgetenv(flags.name);
    if (!given.isEmpty())
        switches += ' ' + given;
    setVariable(flags, switches);

    // The view shows the engine's frames through Qt Quick, which can draw them in software.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Asking the X11 platform whether it has OpenGL (the engine does, when it starts) loads the
    // OpenGL driver: on a display without a GPU, Mesa's software renderer with LLVM, the largest
    // single cost of the window. Nothing in the program draws with OpenGL, so the platform is
    // told that there is none; a user's own choice of integration is left alone.
    SavedVariable &glIntegration = savedVariables[1];
    if (qEnvironmentVariableIsSet(glIntegration.name)) {
        glIntegration.name = nullptr; // the user's own, which stays as it is
        return;
    }
    setVariable(glIntegration, QByteArrayLiteral("none"));
    // The platform reads the variable the first time it is asked about OpenGL and keeps the
    // answer; ask now, so that the answer holds after the environment is put back.
    // Before the application object there is no platform to ask (Qt 6.8 crashes): it then
    // reads the variable as it starts.
    if (qGuiApp && QGuiApplication::platformName() == u"xcb")
        QOpenGLContext::supportsThreadedOpenGL();
}

void restoreEnvironmentAfterEngineStart()
{
    if (helpEngineDefaultsWanted())
        return;
    for (SavedVariable &variable : savedVariables) {
        if (!variable.name)
            continue;
        if (variable.wasSet)
            qputenv(variable.name, variable.value);
        else
            qunsetenv(variable.name);
        variable.name = nullptr;
    }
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
