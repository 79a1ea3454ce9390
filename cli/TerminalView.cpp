/*
 * Keeps the latest status and passes texts to handlers that are set.
 */
#include "TerminalView.h"

void TerminalView::showStatus(const QString &text)
{
    status = text;
    if (onStatus)
        onStatus(text);
}

void TerminalView::showMessage(const QString &text)
{
    if (onMessage)
        onMessage(text);
}
