#pragma once

#include <QString>

#include "Progress.h"

// The terminal the command runs at, one file per platform: a POSIX terminal (Terminal.cpp) or a
// Windows console (Terminal_win.cpp).

// Whether standard input is a terminal, so that someone can answer a question there.
bool inputIsTerminal();

// Whether standard error is a terminal that takes the progress line's cursor controls (a
// carriage return and "erase to the end of the line"). On Windows this turns the console's
// handling of them on.
bool errorIsTerminal();

// Asks at the terminal whether to go on: "<message>. Go on? [Y/n] ". Enter, y or yes goes on;
// anything else, the end of input or an interrupt (Ctrl-C) does not. Interrupts::raised() tells
// an interrupt apart once this has returned.
bool confirmAtTerminal(const QString &message, Progress &progress);

// The answer typed, as a line without its end: whether it says to go on.
inline bool answerGoesOn(const QString &answer)
{
    const QString said = answer.trimmed().toLower();
    return said.isEmpty() || said == QStringLiteral("y") || said == QStringLiteral("yes");
}
