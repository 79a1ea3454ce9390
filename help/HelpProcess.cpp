#include "HelpProcess.h"

#include "HelpChannel.h"

namespace {

// How long the help program may take to close its window when the program ends.
constexpr int EndTimeoutMs = 3000;

} // namespace

HelpProcess::HelpProcess(QObject *parent) : QObject(parent)
{
    // The help program's messages for the user (the sandbox as root, say) go where the
    // program's own go; its standard output is the channel back.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &HelpProcess::readMessages);
    connect(&m_process, &QProcess::finished, this, &QObject::deleteLater);
}

HelpProcess::~HelpProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.disconnect(this);
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(EndTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(EndTimeoutMs);
    }
}

bool HelpProcess::start(const QString &path, const QString &helpAddress, QString *problem)
{
    QStringList arguments{QStringLiteral("--") + QLatin1String(HelpChannel::StdinCommandsOption)};
    if (!helpAddress.isEmpty())
        arguments << QStringLiteral("--") << helpAddress;
    m_process.start(path, arguments);
    if (m_process.waitForStarted())
        return true;
    *problem = path + QStringLiteral(": ") + m_process.errorString();
    return false;
}

bool HelpProcess::windowOpen() const
{
    return m_process.state() == QProcess::Running && !m_windowClosed;
}

void HelpProcess::raise()
{
    m_process.write(QByteArray(HelpChannel::RaiseCommand) + '\n');
}

void HelpProcess::readMessages()
{
    while (m_process.canReadLine()) {
        if (m_process.readLine().trimmed() == HelpChannel::ClosedMessage)
            m_windowClosed = true;
    }
}
