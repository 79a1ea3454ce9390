/*
 * Keeps COM1 as one fixed path in a temporary folder and changes only what lies there, so the
 * running program meets a lost or replaced line without a restart. startUnit() reads the line's
 * name from the unit's output and links COM1 to it; unplugUnit() ends the unit, then removes the
 * link. The calls that click or ask go through the program's hook, so startProgram() must succeed
 * first.
 */
#include "FaultRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "ProcessCpu.h"

FaultRun::FaultRun()
{
    // Open to every user, so that a program run under another user can reach COM1's link.
    QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup);
}

bool FaultRun::clearCom1()
{
    const QFileInfo com1(com1Path());
    // A link whose target has gone is still a link here, though exists() would deny it; remove()
    // takes the link, not its target.
    if (com1.isSymLink() || com1.isFile())
        return QFile::remove(com1Path());
    if (com1.isDir())
        return QDir(folder()).rmdir(QStringLiteral("com1"));
    return !com1.exists();
}

bool FaultRun::pointCom1At(const QString &target)
{
    // link() does not replace an existing file, so the path must be empty first.
    return clearCom1() && QFile::link(target, com1Path());
}

bool FaultRun::startUnit(const QStringList &options)
{
    m_unit = std::make_unique<UnitProcess>();
    if (!m_unit->start(options))
        return false;
    const QString prefix = QStringLiteral("line ");
    // With the prefix's 5 characters cut off, "line /dev/pts/7" yields "/dev/pts/7".
    for (const QString &line : m_unit->outputLines()) {
        if (line.startsWith(prefix))
            m_line = line.mid(prefix.size());
    }
    return !m_line.isEmpty() && pointCom1At(m_line);
}

bool FaultRun::unplugUnit()
{
    // A unit that has already ended skips stop(); one still running must stop with 0, or COM1
    // keeps its link.
    if (!m_unit || (m_unit->process().state() != QProcess::NotRunning && m_unit->stop() != 0))
        return false;
    return clearCom1();
}

bool FaultRun::startProgram()
{
    return program.start(com1Path()) && program.showMainWindow();
}

bool FaultRun::connect(int timeoutMs)
{
    return program.click(QStringLiteral("Form1.Command1")) &&
           program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Connected "),
                               timeoutMs);
}

bool FaultRun::pressPortsOk()
{
    // The menu item is triggered after the hook answers; the window may take a moment to load.
    return program.ask(QStringLiteral("menu Form1.ComPorts")) == u"ok" &&
           program.waitForAnswer(QStringLiteral("click Form3.Command1"), QStringLiteral("ok"));
}

QByteArray FaultRun::controlsMiss(const ControlStates &expected)
{
    const std::pair<const char *, bool> controls[] = {
        {"enabled Form1.Command1", expected.setUpRemote},
        {"enabled Form1.Command5", expected.getSpeed},
        {"enabled Form1.Command3", expected.getParameters},
        {"enabled Form1.Command4", expected.sendParameters},
        {"enabled Form1.Command6", expected.reset},
        {"visible Form1.Speeds", expected.speedDisplays},
    };
    // An empty answer after a timeout equals neither "1" nor "0", so it counts as a miss too.
    for (const auto &[question, on] : controls) {
        const QString answer = program.ask(QLatin1String(question));
        if (answer != (on ? u"1" : u"0"))
            return QByteArray(question) + " answered " + answer.toUtf8();
    }
    return QByteArray();
}

double FaultRun::cpuSecondsOver(int ms)
{
    const double before = cpuSeconds(programId());
    QTest::qWait(ms);
    return cpuSeconds(programId()) - before;
}
