#pragma once

#include <QStringList>

// Tells the user that the help window's part of the program cannot be started or loaded, with
// what went wrong at each place it was looked for.
void reportMissingHelp(const QString &partName, const QStringList &problems);

// Where the help window's part of the program is looked for, under this name: beside the program
// (the build tree, and Windows), then <prefix>/lib/ombrel for an installed program in
// <prefix>/bin.
QStringList helpLocations(const QString &partName);
