#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What ombrel-cli was asked to do.
struct CliArguments
{
    bool help = false;
    bool version = false;
    QString command; // read, write, reset, speed, ports, history or doctor

    qint16 port = 1;
    QString device; // --device: the device to use as that COM number

    bool json = false; // read, history, doctor
    QString values;    // write: "CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED"
    QString from;      // write --from
    bool yes = false;  // reset
    int seconds = 0;   // speed; 0 until Ctrl-C
    QString csv;       // speed

    bool probe = false; // doctor

    QString problem; // set when the command line is wrong
};

// The arguments after the program's name.
CliArguments parseCliArguments(const QStringList &arguments);

// What --help prints.
QString helpText();
