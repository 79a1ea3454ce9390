// ombrel-unit: the remote unit's side of the serial link, played on a pseudo-terminal.

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#include "ByteLog.h"
#include "QuitOnSignals.h"
#include "SimulatorSession.h"
#include "UnitLine.h"
#include "UnitOptions.h"

namespace {

// Returns the status it is given, so main() can report and leave in one statement: 2 for a refused
// command line, 1 for a log, line or link that could not be set up.
int fail(const QString &message, int status)
{
    std::fprintf(stderr, "ombrel-unit: %s\n", qPrintable(message));
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ombrel-unit"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OMBREL_VERSION));

    const UnitOptions options = parseUnitOptions(QCoreApplication::arguments());
    switch (options.action) {
    case UnitOptions::Action::Fail:
        return fail(options.error + QStringLiteral("\nTry 'ombrel-unit --help'."), 2);
    case UnitOptions::Action::ShowHelp:
        std::fputs(qPrintable(options.helpText), stdout);
        return 0;
    case UnitOptions::Action::ShowVersion:
        printLine(QStringLiteral("ombrel-unit ") + QCoreApplication::applicationVersion());
        return 0;
    case UnitOptions::Action::Run:
        break;
    }

    QString error;
    ByteLog log;
    if (!options.logPath.isEmpty() && !log.open(options.logPath, &error))
        return fail(error, 1);
    UnitLine line;
    if (!line.open(&error))
        return fail(error, 1);
    if (!options.linkPath.isEmpty() && !line.makeLink(options.linkPath, &error))
        return fail(error, 1);
    quitOnSignals({SIGINT, SIGTERM, SIGHUP});

    printLine(QStringLiteral("line ") + line.devicePath());
    if (!options.linkPath.isEmpty())
        printLine(QStringLiteral("link ") + options.linkPath);
    // A log that stops taking lines ends the run: a test reading it would otherwise see a unit
    // that went quiet. The event loop may not run yet (the first lines are written at start).
    log.failed = [&app](const QString &why) {
        fail(why, 1);
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    };
    SimulatorSession session(options.behaviour, line, log);
    QObject::connect(&session, &SimulatorSession::hungUp, &app, [] { QCoreApplication::exit(0); });
    session.start();
    const int status = QCoreApplication::exec();
    line.hangUp();
    return status;
}
