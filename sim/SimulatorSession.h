#pragma once

#include <QObject>
#include <QTimer>

#include "SimulatedUnit.h"

class ByteLog;
class UnitLine;

// Runs a simulated unit on a line: feeds it the bytes that arrive, sends what it says when it
// says so, and reports every byte, mode and settings change to the log and standard output.
class SimulatorSession : public QObject
{
    Q_OBJECT

public:
    SimulatorSession(const UnitBehaviour &behaviour, UnitLine &line, ByteLog &log,
                     QObject *parent = nullptr);

    // Prints the starting settings and mode and starts the unit's clock.
    void start();

signals:
    void hungUp();

private:
    void receive(const QByteArray &bytes);
    void sendDue();
    void printSettings(const UnitProtocol::UnitParameters &settings);

    UnitLine &m_line;
    ByteLog &m_log;
    SimulatedUnit m_unit;
    QTimer m_wake;
};

// One line on standard output, flushed, so a program reading it sees it at once.
void printLine(const QString &line);
