#include "Terminal.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <iterator>

#include <windows.h>

#include "Interrupts.h"

namespace {

// Ctrl-C ends a console read at once, while the console's handler runs on a thread of its own:
// it has its say within this time.
constexpr int InterruptGrace = 500;

bool waitForInterrupt()
{
    const QDeadlineTimer deadline(InterruptGrace);
    while (!Interrupts::raised() && !deadline.hasExpired())
        QThread::msleep(5);
    return Interrupts::raised();
}

bool isConsole(DWORD handle)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handle), &mode) != 0;
}

} // namespace

bool inputIsTerminal()
{
    return isConsole(STD_INPUT_HANDLE);
}

bool errorIsTerminal()
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(error, &mode))
        return false;
    // Consoles since Windows 10 follow the cursor controls once asked to; older ones do not,
    // and get no progress line.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool confirmAtTerminal(const QString &message, Progress &progress)
{
    progress.finish();
    std::fprintf(stderr, "%s. Go on? [Y/n] ", message.toLocal8Bit().constData());
    std::fflush(stderr);

    // A line as the console edits it: echoed, ended by Enter, Ctrl-C left to the handler.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    SetConsoleMode(input, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    QString answer;
    bool ended = false;
    for (;;) {
        wchar_t typed[256];
        DWORD got = 0;
        if (!ReadConsoleW(input, typed, DWORD(std::size(typed)), &got, nullptr) || got == 0)
            break; // Ctrl-C or the end of input
        answer += QString::fromWCharArray(typed, static_cast<qsizetype>(got));
        if (answer.contains(u'\r') || answer.contains(u'\n')) {
            ended = true;
            break;
        }
        // A line read returns early only when the line was cut short: Ctrl-C.
        if (got < std::size(typed))
            break;
    }
    SetConsoleMode(input, mode);
    if (!ended)
        waitForInterrupt(); // so that Interrupts::raised() tells why
    if (!ended || Interrupts::raised()) {
        std::fputc('\n', stderr);
        return false;
    }
    return answerGoesOn(answer.section(u'\r', 0, 0).section(u'\n', 0, 0));
}
