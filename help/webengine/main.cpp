// ombrel-help, the help window as a program of its own (see HelpChannel.h).

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "common/BuiltInSettings.h"
#include "frmBrowser.h"
#include "HelpChannel.h"
#include "HelpWindow.h"
#include "StandardInputCommands.h"

#ifdef OMBREL_TEST_HOOKS
#include "testing/TestHook.h"
#endif

namespace {

// Follows the program's commands while it runs, and closes the window when it has gone.
void followCommands(QApplication &app)
{
    auto *commands = new StandardInputCommands(&app);
    QObject::connect(commands, &StandardInputCommands::command, &app, [](const QByteArray &line) {
        // Once the window has closed the process is ending: nothing is brought back.
        if (line == HelpChannel::RaiseCommand && frmBrowser::instance())
            showHelpWindow(QString());
    });
    QObject::connect(commands, &StandardInputCommands::ended, &app, &QApplication::closeAllWindows);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] {
        std::printf("%s\n", HelpChannel::ClosedMessage);
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    prepareHelpWindow();
    QApplication app(argc, argv);
    QApplication::setApplicationName(BuiltInSettings::ProgramName);
    QApplication::setApplicationVersion(QStringLiteral(OMBREL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ombrel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The help window of ombrel."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption stdinCommands(
        QLatin1String(HelpChannel::StdinCommandsOption),
        QStringLiteral("Take commands from the standard input and end with it."));
    parser.addOption(stdinCommands);
    parser.addPositionalArgument(QStringLiteral("address"),
                                 QStringLiteral("The page to open: the guide or a web page."),
                                 QStringLiteral("[address]"));
    parser.process(app);

    if (parser.isSet(stdinCommands))
        followCommands(app);
#ifdef OMBREL_TEST_HOOKS
    startTestHook(TestHookRole::HelpWindow);
#endif
    showHelpWindow(parser.positionalArguments().value(0));
    return QApplication::exec();
}
