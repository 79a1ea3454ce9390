#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "UnitLog.h"

// How long a test waits at most for the unit to end. A ceiling, not a measurement: a wait returns
// as soon as the unit has ended, and a machine busy with other builds can take seconds.
constexpr int UnitExitWaitMs = 30000;

// ombrel-unit run for a test, in a folder of its own: the line is linked at linkPath() and
// every byte is logged to logPath(). The binary's path comes from OMBREL_UNIT_BINARY.
class UnitProcess
{
public:
    UnitProcess();
    ~UnitProcess();
    UnitProcess(const UnitProcess &) = delete;
    UnitProcess &operator=(const UnitProcess &) = delete;

    // Starts the unit with these options besides --link and --log, and waits until it listens.
    bool start(const QStringList &options = {}, int timeoutMs = 5000);
    // Sends the signal and waits for the unit to end; its exit code, or -1 if it did not end.
    int stop(int signalNumber = 15);

    QString linkPath() const { return m_folder.filePath(QStringLiteral("com1")); }
    QString logPath() const { return m_folder.filePath(QStringLiteral("unit.log")); }
    QString folder() const { return m_folder.path(); }
    qint64 processId() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    // Lines printed so far on standard output.
    QStringList outputLines();
    // Waits until the line has been printed this many times in all.
    bool waitForOutputLine(const QString &line, int timeoutMs = 5000, int times = 1);
    // The settings of the latest "settings" line, as printed: "a,b,c,d,e,f".
    QString latestSettings();

    QList<LoggedByte> loggedBytes() const { return readUnitLog(logPath()); }
    // Waits until the log holds at least count bytes sent one way (of the value, unless -1).
    bool waitForLogged(bool fromPc, int value, int count = 1, int timeoutMs = 5000);

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partialLine;
};
