/*
 * Sorts addresses by scheme and refuses whatever matches no rule. Local files are judged by
 * resolved path, so a link or ".." counts by where it leads.
 */
#include "AddressRules.h"

#include <QDir>
#include <QFileInfo>

#include "HelpFile.h"

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

// The file a path names, with links and "..", "." resolved where the file exists.
QString resolvedPath(const QString &path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // The canonical path is empty for a file that does not exist; the fallback tidies the text but
    // follows no links.
    return canonical.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : canonical;
}

} // namespace

AddressKind addressKind(const QUrl &address, const QString &folder)
{
    if (!address.isValid())
        return AddressKind::Refused;
    const QString scheme = address.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return address.host().isEmpty() ? AddressKind::Refused : AddressKind::Web;
    if (scheme == u"about")
        return address.path() == u"blank" ? AddressKind::Blank : AddressKind::Refused;
    if (scheme == u"file" && address.host().isEmpty() && !folder.isEmpty()) {
        const QString path = resolvedPath(address.toLocalFile());
        // The slash keeps a sibling out: without it "/a/help-old/x.html" would pass as inside
        // "/a/help".
        const QString inside = resolvedPath(folder) + u'/';
        if (path.startsWith(inside, FileNameCase) && path.size() > inside.size())
            return AddressKind::Guide;
    }
    return AddressKind::Refused;
}

QString guideFolder()
{
    const QString guide = QUrl(helpFileLocation()).toLocalFile();
    return QFileInfo(guide).absolutePath();
}
