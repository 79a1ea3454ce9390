// Stands in for the help program in the launcher's tests. It writes down, a line each, to the
// file that OMBREL_FAKE_HELP_LOG names: "started PID ARGUMENTS...", every line that reaches its
// standard input, and "ended" when that input ends, after which it exits. On SIGUSR1 it says on
// its standard output that its window closed, as the help program does, writes down "said
// closed", and goes on running as one that is still ending would.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

int logFile = -1;

void writeDown(const std::string &line)
{
    const std::string text = line + '\n';
    if (::write(logFile, text.data(), text.size()) < 0)
        std::perror("fake help program");
}

void sayClosed(int)
{
    static const char message[] = "closed\n";
    static const char noted[] = "said closed\n";
    if (::write(STDOUT_FILENO, message, sizeof message - 1) > 0 &&
        ::write(logFile, noted, sizeof noted - 1) > 0)
        return;
}

} // namespace

int main(int argc, char *argv[])
{
    logFile = ::open(std::getenv("OMBREL_FAKE_HELP_LOG"), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (logFile < 0)
        return 2;
    struct sigaction action = {};
    action.sa_handler = sayClosed;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);

    std::string started = "started " + std::to_string(::getpid());
    for (int i = 1; i < argc; ++i)
        started += std::string(" ") + argv[i];
    writeDown(started);

    std::string line;
    while (std::getline(std::cin, line))
        writeDown(line);
    writeDown("ended");
    return 0;
}
