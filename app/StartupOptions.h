#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The program's command line. With no arguments, or only Qt's own options for windows
// (-platform, -display, -style, -session ...), the program opens its windows. --help,
// --version and --list-ports print their answer and end the program without a window, a
// display or a port; so does an argument it does not know, with an error.

struct CommandLineAnswer
{
    bool startWindows = true; // nothing was asked that the command line answers by itself
    int exitStatus = 0;       // otherwise: 0 when asked for an answer, 2 for a wrong argument
    QString standardOutput;
    QString standardError;
};

// arguments[0] is the program as started. listPorts gives the --list-ports lines.
CommandLineAnswer answerCommandLine(const QStringList &arguments, const QString &programName,
                                    const QString &version,
                                    const std::function<QStringList()> &listPorts);
// The same with the ports of this machine now.
CommandLineAnswer answerCommandLine(const QStringList &arguments, const QString &programName,
                                    const QString &version);

// For main(), before any QApplication exists: answers the command line, printing to standard
// output and standard error, and gives the exit status; nothing when the windows should open.
std::optional<int> runCommandLineOnly(int argc, char *argv[], const QString &programName,
                                      const QString &version);
