#pragma once

#include <QString>

// What is going on, on one line of standard error that is rewritten in place, when standard
// error is a terminal; nothing otherwise. Results and errors are printed elsewhere.
class Progress
{
public:
    Progress();
    explicit Progress(bool enabled) : m_enabled(enabled) {}

    bool enabled() const { return m_enabled; }
    // Replaces the line with this text.
    void show(const QString &text);
    // Ends the line, so that what is printed next starts on a fresh one.
    void finish();

private:
    bool m_enabled;
    bool m_lineOpen = false;
    QString m_shown;
};

// A line on standard error, after the progress line has been ended.
void printError(Progress &progress, const QString &text);
