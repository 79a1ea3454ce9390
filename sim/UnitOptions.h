#pragma once

#include <QString>
#include <QStringList>

#include "SimulatedUnit.h"

// What the command line asks of ombrel-unit.
struct UnitOptions
{
    enum class Action
    {
        Run,
        ShowHelp,
        ShowVersion,
        Fail
    };

    Action action = Action::Run;
    UnitBehaviour behaviour;
    QString linkPath; // empty: no link
    QString logPath;  // empty: no byte log
    QString error;    // why the command line was refused, for Action::Fail
    QString helpText; // the full --help text
};

// Reads the arguments, the program's name first. Never exits: the caller decides.
UnitOptions parseUnitOptions(const QStringList &arguments);
