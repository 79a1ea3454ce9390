#include "Progress.h"

#include <cstdio>

#include "EscapedText.h"
#include "Terminal.h"

Progress::Progress() : m_enabled(errorIsTerminal()) {}

void Progress::show(const QString &text)
{
    if (!m_enabled || text == m_shown)
        return;
    m_shown = text;
    // Back to the start of the line, the text, then clear what an older, longer text left.
    // A status text may carry a device's name, which comes from outside the program.
    std::fprintf(stderr, "\r%s\033[K", escaped(text).toLocal8Bit().constData());
    std::fflush(stderr);
    m_lineOpen = true;
}

void Progress::finish()
{
    if (!m_lineOpen)
        return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    m_lineOpen = false;
    m_shown.clear();
}

void printError(Progress &progress, const QString &text)
{
    progress.finish();
    // Idempotent: what was escaped already stays as it is.
    std::fprintf(stderr, "ombrel-cli: %s\n", escapedLines(text).toLocal8Bit().constData());
    std::fflush(stderr);
}
