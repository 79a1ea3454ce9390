/*
 * Finds the help page by trying paths relative to the executable's folder, in order, and returns
 * the first that exists as a file URL.
 */
#include "HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString helpFileLocation()
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString installed = exeDir.filePath(QStringLiteral("../share/ombrel/help/index.html"));
    const QStringList candidates = {
        exeDir.filePath(QStringLiteral("help/index.html")), // build tree
        installed,                                          // the program, in <prefix>/bin
        // the help window's program, in <prefix>/lib/ombrel
        exeDir.filePath(QStringLiteral("../../share/ombrel/help/index.html")),
    };
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path))
            return QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toString();
    }
    // canonicalFilePath() is empty for a file that does not exist, so the fallback is tidied with
    // cleanPath() instead: from /usr/bin it names /usr/share/ombrel/help/index.html.
    return QUrl::fromLocalFile(QDir::cleanPath(installed)).toString();
}
