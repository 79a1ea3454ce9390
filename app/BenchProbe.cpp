/*
 * Measures startup: prints monotonic times when the probe starts, when the splash first paints and
 * when the main window first paints, then asks the application to close its windows. An event
 * filter on the application sees the paints, and the first splash paint queues the splash's
 * dismissal, which brings the main window up without a user.
 */
#include "BenchProbe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

#include "Form1.h"
#include "frmSplash.h"

namespace {

class FirstPaintWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // Main window paints count only after the splash has painted, so the lines come out in a
        // fixed order.
        if (!m_splashPainted && watched == frmSplash::instance()) {
            m_splashPainted = true;
            std::printf("splash-painted %.3f\n", monotonicMs());
            // Queued rather than called here, because dismissing closes the widget whose paint
            // event is still being delivered.
            QTimer::singleShot(0, frmSplash::instance(), &frmSplash::dismiss);
        } else if (m_splashPainted && watched == Form1::instance()) {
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

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds both become milliseconds: 12 s and 345600000 ns give 12345.6.
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

void startBenchProbe()
{
    // An unset or non-numeric variable reads as 0, so normal runs get no filter.
    if (qEnvironmentVariableIntValue("OMBREL_BENCH_STARTUP") != 1)
        return;
    std::printf("process-started %.3f\n", monotonicMs());
    // Needs the application object to exist already; it also owns the watcher as its parent.
    qApp->installEventFilter(new FirstPaintWatcher(qApp));
}
