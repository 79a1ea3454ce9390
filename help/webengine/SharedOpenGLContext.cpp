#include "SharedOpenGLContext.h"

#include <QGuiApplication>
#include <QOpenGLContext>

#include "EngineDefaults.h"

// Qt's own modules reach the process-wide shared context through these two functions of QtGui,
// which no public header declares.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

// The web engine expects the shared context that Qt creates when the application object starts
// (the engine's library asks for it, with Qt::AA_ShareOpenGLContexts, as soon as it is loaded).
// Creating it loads the OpenGL driver; so the context object is made here instead, before the
// application object, and the application then makes none. Without any shared context the
// engine warns that it was "initialized from a plugin" and crashes as soon as it starts. On a
// platform without OpenGL (offscreen) the context cannot be created; the engine still needs the
// object, and then draws in software.
void provideSharedOpenGLContext()
{
    if (qt_gl_global_share_context())
        return;
    // With the engine's defaults the context is the application's own, created as it starts.
    if (helpEngineDefaultsWanted() && !qGuiApp)
        return;
    // Made before the application object, it has no parent and lasts for the whole run.
    auto *context = new QOpenGLContext(qGuiApp);
    // With the program's own settings the engine draws in software and never uses the context;
    // creating it would load the OpenGL driver for nothing.
    if (helpEngineDefaultsWanted())
        context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}
