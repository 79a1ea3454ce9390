/*
 * Prints clock readings for process start, first splash paint and first main window paint, using
 * an application-wide event filter. startBenchProbe() installs the filter, which dismisses the
 * splash after its first paint event, then waits for the main window's, removes itself and closes
 * the windows.
 */
#include "BenchProbe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "common/MonotonicClock.h"

namespace {

bool isWindow(QObject *object, const char *name)
{
    return object->isWidgetType() && static_cast<QWidget *>(object)->isWindow() &&
           object->objectName() == QLatin1String(name);
}

class FirstPaintWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!m_splashPainted && isWindow(watched, "frmSplash")) {
            m_splashPainted = true;
            std::printf("splash-painted %.3f\n", monotonicMs());
            // Queued, because the filter runs before the splash handles this paint event; a direct
            // call would dismiss it unpainted.
            QMetaObject::invokeMethod(watched, "dismiss", Qt::QueuedConnection);
        } else if (m_splashPainted && isWindow(watched, "Form1")) {
            std::printf("main-painted %.3f\n", monotonicMs());
            std::fflush(stdout);
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
        }
        return false;
    }

private:
    bool m_splashPainted = false;
};

} // namespace

void startBenchProbe()
{
    if (qEnvironmentVariableIntValue("OMBREL_BENCH_STARTUP") != 1)
        return;
    std::printf("process-started %.3f\n", monotonicMs());
    qApp->installEventFilter(new FirstPaintWatcher(qApp));
}
