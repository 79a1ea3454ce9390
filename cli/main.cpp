// ombrel-cli: the unit's settings, its reset and its speed from a terminal, through the same
// console and serial layer as the ombrel window.

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "CliArguments.h"
#include "Commands.h"
#include "console/ConsoleVariables.h"
#include "ExitStatus.h"
#include "Interrupts.h"
#include "Progress.h"
#include "serial/PortNames.h"
#include "unit/UnitPort.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ombrel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OMBREL_VERSION));

    // A reader that goes away (ombrel-cli ... | head -1) makes the next write fail with EPIPE,
    // which is reported, instead of ending the program where it stands. (Windows has no such
    // signal: there the write fails anyway.)
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif

    Progress progress;
    const CliArguments line = parseCliArguments(QCoreApplication::arguments().mid(1));
    const auto print = [&](const QByteArray &text) {
        if (std::fputs(text.constData(), stdout) >= 0 && std::fflush(stdout) == 0)
            return ExitStatus::Done;
        printError(progress, QStringLiteral("cannot write the output: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return ExitStatus::OutputFailed;
    };
    if (line.help)
        return print(helpText().toLocal8Bit());
    if (!line.problem.isEmpty()) {
        printError(progress, line.problem);
        return ExitStatus::BadInput;
    }
    if (line.version)
        return print(QByteArrayLiteral("ombrel-cli " OMBREL_VERSION "\n"));
    // --device is what OMBREL_COMn says for this run only. A relative path is taken from here,
    // not from /dev.
    if (!line.device.isEmpty()) {
        qputenv(portVariableName(line.port - 1).toLatin1().constData(),
                QFileInfo(line.device).absoluteFilePath().toLocal8Bit());
    }

    // The unit's port, the console's variables and the interrupts last for the whole run.
    UnitPort port;
    ConsoleVariables variables;
    Interrupts interrupts;
    const int status = runCommand(line, {port, variables, interrupts}, progress);
    port.closeAllPorts();
    return status;
}
