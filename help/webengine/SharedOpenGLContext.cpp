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

// The web engine expects the shared context that Qt creates at start-up when
// Qt::AA_ShareOpenGLContexts is set before the application object exists. Doing that would load
// the OpenGL driver at every start of the program, help or no help; so the context is made here
// instead, the first time the help window is shown. Without any shared context the engine, loaded
// after the application object, warns that it was "initialized from a plugin" and crashes as soon
// as it starts. On a platform without OpenGL (offscreen) the context cannot be created; the engine
// still needs the object, and then draws in software.
void provideSharedOpenGLContext()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext(qGuiApp);
    // With the program's own settings the engine draws in software and never uses the context;
    // creating it would load the OpenGL driver for nothing.
    if (helpEngineDefaultsWanted())
        context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}
