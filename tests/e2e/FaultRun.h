#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "console/ControlStates.h"
#include "ProgramProcess.h"
#include "UnitProcess.h"

// How much the program's resident memory may grow across a fault before it counts as a leak:
// allocator pages and the toolkit's caches move by a few hundred KiB on their own, and with Qt 6.8
// the first speed ticks and set-up after start take up to 1.1 MiB (measured on Debian 13) once.
constexpr qint64 MemoryToleranceKb = 2048;

// The real program with COM1 at a path the test owns, so that what stands behind COM1 can
// change while the program runs: a simulated unit's line, something that is no serial port, or
// nothing at all. A unit that hung up gives way to a fresh one, as a cable plugged back in.
class FaultRun
{
public:
    FaultRun();

    // What OMBREL_COM1 names.
    QString com1Path() const { return m_folder.filePath(QStringLiteral("com1")); }
    QString folder() const { return m_folder.path(); }
    // Removes whatever is at COM1's path: a link, a file or an empty folder.
    bool clearCom1();
    // Makes COM1 a link to target, in place of whatever was there.
    bool pointCom1At(const QString &target);

    // Starts a fresh unit with these options, in place of the one before, and points COM1 at
    // its line.
    bool startUnit(const QStringList &options = {});
    UnitProcess &unit() { return *m_unit; }
    // The pseudo-terminal the program side of the unit's line opens (/dev/pts/N).
    QString unitLine() const { return m_line; }
    // The cable is out for good: the unit ends (closing its end of the line) unless it has
    // already, and COM1 leads nowhere. Its line's number may soon serve another
    // pseudo-terminal, of another test, which the program must not find behind COM1.
    bool unplugUnit();

    // Starts the program on COM1 and shows its main window.
    bool startProgram();
    qint64 programId() { return program.process().processId(); }
    bool programRunning() { return program.process().state() == QProcess::Running; }

    // Clicks Set Up Remote and waits for "Connected ". A noisy line or a busy machine can take
    // a few seconds.
    bool connect(int timeoutMs = 15000);
    // Opens the Ports window from the menu and presses OK.
    bool pressPortsOk();
    // Empty when the main window's buttons and speed displays are these, else what differs.
    QByteArray controlsMiss(const ControlStates &expected);
    // CPU seconds the program uses over this many milliseconds of the test waiting.
    double cpuSecondsOver(int ms);

    ProgramProcess program;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<UnitProcess> m_unit;
    QString m_line;
};
