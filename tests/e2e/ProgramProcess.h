#pragma once

#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QString>

#include <sys/types.h>

// The real ombrel program, run on the offscreen platform with COM1 at a given path and driven
// through its test hook (see testing/TestHook.h). The binary's path comes from OMBREL_BINARY.
class ProgramProcess
{
public:
    ProgramProcess();
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    // Runs the program under this user and group instead of the test's own (the test must be
    // root to do so); set before start().
    void runAs(uid_t user, gid_t group);
    // Sets a variable in the program's environment; before start().
    void setVariable(const QString &name, const QString &value) { m_variables[name] = value; }
    // Starts the program and connects to its hook; the splash is still up. An empty com1Path
    // leaves COM1 to the system's list.
    bool start(const QString &com1Path, int timeoutMs = 15000);
    // Closes every window and waits for the program to end; true when it ended by itself.
    bool quit(int timeoutMs = 5000);

    // One hook command and its one-line answer ("error: ..." when the hook refused it, empty
    // when the program did not answer in time).
    QString ask(const QString &command, int timeoutMs = 5000);

    QString text(const QString &control) { return ask(QStringLiteral("text ") + control); }
    bool isEnabled(const QString &control)
    {
        return ask(QStringLiteral("enabled ") + control) == u"1";
    }
    bool isChecked(const QString &control)
    {
        return ask(QStringLiteral("checked ") + control) == u"1";
    }
    int level(const QString &control) { return ask(QStringLiteral("level ") + control).toInt(); }
    QString modalText() { return ask(QStringLiteral("modal")); }
    bool click(const QString &control) { return ask(QStringLiteral("click ") + control) == u"ok"; }
    bool setText(const QString &control, const QString &text)
    {
        return ask(QStringLiteral("settext %1 %2").arg(control, text)) == u"ok";
    }

    // Waits until the control shows exactly this text.
    bool waitForText(const QString &control, const QString &expected, int timeoutMs = 5000);
    // Waits until the hook gives this answer to the command (asked again every 20 ms).
    bool waitForAnswer(const QString &command, const QString &expected, int timeoutMs = 5000);
    // Dismisses the splash and waits for the main window.
    bool showMainWindow(int timeoutMs = 5000);

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QLocalSocket m_hook;
    QString m_hookName;
    QMap<QString, QString> m_variables;
};
