#pragma once

#include <QString>

// The pages the help window shows itself, when it cannot or will not show the page asked for.
// Each is a whole HTML document whose title, which becomes the window's caption, says what
// happened, and whose text names the address and says what to do. They use only what both the
// web engine and a plain text browser show.
namespace OwnPages {

// Titles, the window's caption while the page shows.
inline const QString RefusedTitle = QStringLiteral("Address not opened");
inline const QString OnlineAsRootTitle = QStringLiteral("Online pages are off for root");
inline const QString CrashedTitle = QStringLiteral("The page stopped unexpectedly");
inline const QString HungTitle = QStringLiteral("The page stopped responding");
inline const QString OpenedInBrowserTitle = QStringLiteral("Opened in your web browser");
inline const QString NoBrowserTitle = QStringLiteral("No web browser opened the page");
// "Cannot reach www.quorvale.example" (the host) or "Cannot open index.html" (a file).
QString unreachableTitle(const QString &address);

// An address the window does not open (see AddressKind::Refused).
QString refused(const QString &address, const QString &guideFolder);
// A web address while the program runs as root, when the web engine has no sandbox.
QString onlineAsRoot(const QString &address);
// A page that could not be loaded: the name did not resolve, the connection was refused,
// no network, a missing file. `reason` says which, in words.
QString unreachable(const QString &address, const QString &reason);

enum class RendererEnd
{
    Crashed, // it crashed or was ended from outside
    Hung,    // it stopped answering and the window ended it
};
// The process that drew the page ended.
QString rendererEnded(const QString &address, RendererEnd end);

// A web address handed to the user's web browser, which opened it or did not.
QString openedInWebBrowser(const QString &address, bool opened);

} // namespace OwnPages
