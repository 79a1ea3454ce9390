/*
 * Finds the help page relative to the program's own folder, whatever the working directory, and
 * returns it as a file address.
 */
#include "HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString helpFileLocation()
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        exeDir.filePath(QStringLiteral("help/index.html")),                 // build tree
        exeDir.filePath(QStringLiteral("../share/ombrel/help/index.html")), // installed
    };
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path))
            return QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toString();
    }
    // With neither page present the installed path is still returned, cleaned as text because a
    // missing file has no canonical path.
    return QUrl::fromLocalFile(QDir::cleanPath(candidates.last())).toString();
}
