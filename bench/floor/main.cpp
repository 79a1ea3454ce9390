// The floor of the start-up and memory figures: the least a Qt Widgets program does to show a
// window, one empty QMainWindow, built with the same compiler flags as ombrel.
//
// It reports like ombrel's start-up probe. With OMBREL_BENCH_STARTUP=1 it prints the monotonic
// clock in milliseconds once the application object exists ("process-started 12.345") and when
// the window is first painted ("main-painted 67.890"), then quits. Without it, it prints the
// same and stays open until its standard input ends, for the memory and idle figures.
//
// With OMBREL_BENCH_FLOOR_LABEL=1 the window holds one text label: the least a window that
// shows any text pays (a font found and loaded), for telling that cost apart from the rest.
//
// With OMBREL_BENCH_TIMER_MS=N it also runs a precise N ms timer that does nothing, the floor of
// the pacing figures, and prints when it started ("timer-started 12.345").

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

class FirstPaintReporter : public QObject
{
public:
    FirstPaintReporter(QWidget *window, bool quitAfter) : QObject(window), m_quitAfter(quitAfter)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        std::printf("main-painted %.3f\n", monotonicMs());
        std::fflush(stdout);
        watched->removeEventFilter(this);
        if (m_quitAfter)
            QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
        return false;
    }

private:
    bool m_quitAfter;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::printf("process-started %.3f\n", monotonicMs());
    const bool startUpOnly = qEnvironmentVariableIntValue("OMBREL_BENCH_STARTUP") == 1;

    // Left open, it ends normally when the driver closes its standard input, so that everything
    // preloaded into it sees the end of the run.
    if (!startUpOnly) {
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [] {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                QApplication::quit();
        });
    }

    QTimer pacing;
    if (const int intervalMs = qEnvironmentVariableIntValue("OMBREL_BENCH_TIMER_MS")) {
        // Read before the start, so that no tick can come before its due time as counted from it.
        const double startedMs = monotonicMs();
        pacing.setTimerType(Qt::PreciseTimer);
        pacing.start(intervalMs);
        std::printf("timer-started %.3f\n", startedMs);
    }

    QMainWindow window;
    if (qEnvironmentVariableIntValue("OMBREL_BENCH_FLOOR_LABEL") == 1)
        window.setCentralWidget(new QLabel(QStringLiteral("Calibration Variable")));
    new FirstPaintReporter(&window, startUpOnly);
    window.show();
    return app.exec();
}
