#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What a run of ombrel-cli came to.
struct CliResult
{
    int exitCode = -1; // -1 when it did not end by itself
    QString out;
    QString err;
};

// ombrel-cli run for a test: COM1 leads to the given device (or nowhere), and its history goes
// to a folder of the test's own. The binary's path comes from OMBREL_CLI_BINARY.
class CliProcess
{
public:
    CliProcess();
    ~CliProcess();
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;

    // Runs that follow go through this launcher, e.g. setpriv to another user.
    void setLauncher(const QStringList &launcher) { m_launcher = launcher; }

    // An environment variable for the runs that follow.
    void setVariable(const QString &name, const QString &value) { m_variables[name] = value; }

    // Runs the program to its end.
    CliResult run(const QStringList &arguments, const QString &com1 = QString(),
                  int timeoutMs = 30000);

    // Starts it and returns at once; standard input from stdinPath when given.
    bool start(const QStringList &arguments, const QString &com1 = QString(),
               const QString &stdinPath = QString());
    // Waits for the started program to end.
    CliResult finish(int timeoutMs = 30000);
    QProcess &process() { return m_process; }
    // What it has written to standard error so far.
    QString errorSoFar();

    QString historyPath() const;
    // The history file's lines.
    QStringList historyLines() const;
    // A folder for the test's files.
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_err;
    QMap<QString, QString> m_variables;
    QStringList m_launcher;
};

// Lines of a text, without the empty one after the last line break.
QStringList linesOf(const QString &text);
