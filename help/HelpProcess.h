#pragma once

#include <QEventLoopLocker>
#include <QObject>
#include <QProcess>

// One run of the help program, from its start until it ends: it shows the help window on the
// address it was started with, is brought forward on request, and deletes itself once the
// process has ended, however it ended (the window closed, a crash, killed from outside).
//
// While it runs, the program does not end with its last window: the help window is one of the
// program's windows, so closing the main window leaves it open and working, and the program
// ends when it closes too.
class HelpProcess : public QObject
{
    Q_OBJECT

public:
    explicit HelpProcess(QObject *parent = nullptr);
    // Ends the help window with the program: its standard input closes, on which it closes
    // its window; one that does not end soon is killed.
    ~HelpProcess() override;

    // Starts the program at `path` on the address; false, with the reason, when it cannot start.
    bool start(const QString &path, const QString &helpAddress, QString *problem);
    // Whether its window is open: it has started and has not said that the window closed.
    bool windowOpen() const;
    // Brings its window forward.
    void raise();

private:
    void readMessages();

    QProcess m_process;
    bool m_windowClosed = false;
    QEventLoopLocker m_keepProgramRunning;
};
