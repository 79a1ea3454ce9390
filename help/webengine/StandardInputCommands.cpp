/*
 * Each time standard input turns readable, one read is added to the pending bytes and every
 * complete line goes out trimmed.
 */
#include "StandardInputCommands.h"

#include <QSocketNotifier>

#include <cerrno>

#include <unistd.h>

StandardInputCommands::StandardInputCommands(QObject *parent)
    : QObject(parent), m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &StandardInputCommands::readAvailable);
}

void StandardInputCommands::readAvailable()
{
    char buffer[512];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would keep firing.
        m_notifier->setEnabled(false);
        emit ended();
        return;
    }
    m_pending.append(buffer, count);
    // One read may finish several lines: "a\nb\nc" emits a, then b, and keeps c.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        emit command(line);
    }
}
