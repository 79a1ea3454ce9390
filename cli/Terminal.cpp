/*
 * Tells whether the standard streams are terminals and asks a yes-or-no question with plain POSIX
 * reads, which a signal can cut short.
 */
#include "Terminal.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "Interrupts.h"

bool inputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool errorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

bool confirmAtTerminal(const QString &message, Progress &progress)
{
    progress.finish();
    std::fprintf(stderr, "%s. Go on? [Y/n] ", message.toLocal8Bit().constData());
    std::fflush(stderr);
    QByteArray answer;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got == 1 && c == '\n')
            break;
        if (got == 1) {
            answer += c;
            continue;
        }
        // A signal ends the read early; only those that are no interrupt let it go on.
        if (got < 0 && errno == EINTR && !Interrupts::raised())
            continue;
        // End of input, a read error and an interrupt all arrive here; whatever was typed so far
        // is dropped and the answer is no.
        std::fputc('\n', stderr);
        return false;
    }
    return answerGoesOn(QString::fromLocal8Bit(answer));
}
