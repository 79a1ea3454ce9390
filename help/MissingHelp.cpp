/*
 * Gives the launchers the paths to try for the help window and the modal warning they show once
 * every path has failed.
 */
#include "MissingHelp.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "common/BuiltInSettings.h"

void reportMissingHelp(const QString &partName, const QStringList &problems)
{
    QMessageBox box(QMessageBox::Warning, BuiltInSettings::ProgramName,
                    QStringLiteral("The help window cannot be opened: its part of the program, "
                                   "%1, is missing or damaged. Reinstalling ombrel puts it back.")
                        .arg(partName),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setInformativeText(problems.join(u'\n'));
    // Blocks until the user dismisses the box, so the launcher returns only after that.
    box.exec();
}

QStringList helpLocations(const QString &partName)
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    // The launchers try these in order; with the program in /usr/bin the second is
    // /usr/lib/ombrel/ followed by partName.
    return {programDir.filePath(partName),
            QDir::cleanPath(programDir.filePath(QStringLiteral("../lib/ombrel/") + partName))};
}
