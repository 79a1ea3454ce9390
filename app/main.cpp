#include <QApplication>

#include "common/BuiltInSettings.h"
#include "console/ConsoleVariables.h"
#include "Form1.h"
#include "StartupOptions.h"
#include "unit/UnitPort.h"

#ifdef OMBREL_TEST_HOOKS
#include "testing/BenchProbe.h"
#include "testing/TestHook.h"
#endif

int main(int argc, char *argv[])
{
    // --help, --version and --list-ports answer without a display and open no window or port.
    if (const std::optional<int> status = runCommandLineOnly(
            argc, argv, BuiltInSettings::ProgramName, QStringLiteral(OMBREL_VERSION)))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(BuiltInSettings::ProgramName);
    QApplication::setApplicationVersion(QStringLiteral(OMBREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ombrel"));

#ifdef OMBREL_TEST_HOOKS
    startTestHook();
    startBenchProbe();
#endif
    // The unit's port and the main window's variables last for the whole run, across closes
    // and loads of the main window.
    UnitPort port;
    ConsoleVariables variables;
    Form1::load({port, variables});
    const int status = app.exec();
    port.closeAllPorts();
    return status;
}
