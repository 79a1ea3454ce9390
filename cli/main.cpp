// ombrel-cli: the unit's settings, its reset and its speed from a terminal, through the same
// console and serial layer as the ombrel window.

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"
#include "ExitStatus.h"
#include "Interrupts.h"
#include "Progress.h"
#include "serial/PortNames.h"
#include "serial/Sio.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ombrel-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OMBREL_VERSION));

    Progress progress;
    const CommandLine line = parseCommandLine(QCoreApplication::arguments().mid(1));
    if (line.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return ExitStatus::Done;
    }
    if (!line.problem.isEmpty()) {
        printError(progress, line.problem);
        return ExitStatus::BadInput;
    }
    if (line.version) {
        std::printf("ombrel-cli %s\n", OMBREL_VERSION);
        return ExitStatus::Done;
    }
    // --device is what OMBREL_COMn says for this run only. A relative path is taken from here,
    // not from /dev.
    if (!line.device.isEmpty()) {
        qputenv(portVariableName(line.port - 1).toLatin1().constData(),
                QFileInfo(line.device).absoluteFilePath().toLocal8Bit());
    }

    Interrupts::instance();
    const int status = runCommand(line, progress);
    SioCloseAll();
    return status;
}
