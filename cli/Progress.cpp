#include "Progress.h"

#include <cstdio>

#include "Terminal.h"

Progress::Progress() : m_enabled(errorIsTerminal()) {}

void Progress::show(const QString &text)
{
    if (!m_enabled || text == m_shown)
        return;
    m_shown = text;
    // Back to the start of the line, the text, then clear what an older, longer text left.
    std::fprintf(stderr, "\r%s\033[K", text.toLocal8Bit().constData());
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
    std::fprintf(stderr, "ombrel-cli: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
