/*
 * Runs ombrel-cli as a child process and gathers its exit status, output and history for a test.
 * start() prepares the environment and launches the program, finish() waits for it and collects
 * the result, and run() does both in turn. Standard error builds up in m_err from one start() to
 * the next, so text a test reads midway is still in the final result.
 */
#include "CliProcess.h"

#include <QFile>
#include <QProcessEnvironment>

CliProcess::CliProcess()
{
    m_process.setProgram(QStringLiteral(OMBREL_CLI_BINARY));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

// A test whose check fails returns with the program perhaps still running, so it is ended here,
// before m_folder, which holds its history, is removed.
CliProcess::~CliProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool CliProcess::start(const QStringList &arguments, const QString &com1, const QString &stdinPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QStringLiteral("OMBREL_COM")))
            environment.remove(name);
    }
    // COM1 leads nowhere unless the test says where.
    environment.insert(QStringLiteral("OMBREL_COM1"),
                       com1.isEmpty() ? m_folder.filePath(QStringLiteral("no-such-port")) : com1);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.filePath(QStringLiteral("data")));
    // Inserted last, so a variable set by the test replaces one set above.
    for (auto variable = m_variables.cbegin(); variable != m_variables.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    m_process.setProcessEnvironment(environment);
    if (m_launcher.isEmpty()) {
        m_process.setProgram(QStringLiteral(OMBREL_CLI_BINARY));
        m_process.setArguments(arguments);
    } else {
        m_process.setProgram(m_launcher.constFirst());
        m_process.setArguments(m_launcher.mid(1) + QStringList{QStringLiteral(OMBREL_CLI_BINARY)} +
                               arguments);
    }
    if (!stdinPath.isEmpty())
        m_process.setStandardInputFile(stdinPath);
    m_err.clear();
    m_process.start();
    // With the channel closed, a program that reads standard input meets its end instead of
    // waiting.
    if (stdinPath.isEmpty())
        m_process.closeWriteChannel();
    return m_process.waitForStarted(5000);
}

CliResult CliProcess::finish(int timeoutMs)
{
    CliResult result;
    // A program that has ended already (while the test waited on something else) is not waited
    // for: waitForFinished() would say it timed out.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    } else if (m_process.exitStatus() == QProcess::NormalExit) {
        // A crash or a kill skips this and leaves exitCode at -1.
        result.exitCode = m_process.exitCode();
    }
    result.out = QString::fromLocal8Bit(m_process.readAllStandardOutput());
    result.err = errorSoFar();
    return result;
}

CliResult CliProcess::run(const QStringList &arguments, const QString &com1, int timeoutMs)
{
    if (!start(arguments, com1))
        return {};
    return finish(timeoutMs);
}

QString CliProcess::errorSoFar()
{
    // Reading empties the channel, hence the buffer; decoding it whole keeps a character split
    // between two reads intact.
    m_err += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_err);
}

QString CliProcess::historyPath() const
{
    return m_folder.filePath(QStringLiteral("data/ombrel/history.jsonl"));
}

QStringList CliProcess::historyLines() const
{
    QFile file(historyPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return linesOf(QString::fromUtf8(file.readAll()));
}

QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n');
    // An empty text splits into one empty string, so it gives no lines.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}
