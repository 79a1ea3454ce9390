/*
 * Builds complete HTML pages as strings, shown in place of a page that was not opened here or
 * whose display ended. Each page function fills a paragraph template with escaped values, appends
 * GuideHint and hands the result to document(), which adds the head, the style and the title. The
 * functions keep no state and load nothing, so the caller decides when a page applies. A value
 * that comes in as plain text must go through code() or toHtmlEscaped() before it joins a body,
 * because the body is inserted as markup.
 */
#include "OwnPages.h"

#include <QFileInfo>
#include <QUrl>

namespace OwnPages {

namespace {

const QString GuideHint = QStringLiteral("<p>The user's guide needs no network: it is always at "
                                         "<b>Help \u203a Contents</b>.</p>");

// Callers pass the title plain, since it is escaped here, but the body must already be valid
// markup. Both go to a single arg() call, which fills %1 and %2 in one pass: an address in the
// body that contains "%20" stays as it is, where chained calls could take it for a placeholder.
QString document(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<title>%1</title>"
                          "<style>body { font-family: sans-serif; margin: 24px; color: #1f2328; }"
                          " h1 { color: #1d4a7a; font-size: 20pt; }"
                          " code { font-family: monospace; }</style>"
                          "</head><body><h1>%1</h1>%2</body></html>")
        .arg(title.toHtmlEscaped(), body);
}

// Escapes as well as styles, so an address containing "<b>" shows those characters instead of
// turning the text bold.
QString code(const QString &text)
{
    return QStringLiteral("<code>%1</code>").arg(text.toHtmlEscaped());
}

} // namespace

QString unreachableTitle(const QString &address)
{
    const QUrl url(address);
    if (url.isLocalFile())
        return QStringLiteral("Cannot open ") + QFileInfo(url.toLocalFile()).fileName();
    return QStringLiteral("Cannot reach ") + (url.host().isEmpty() ? address : url.host());
}

QString refused(const QString &address, const QString &guideFolder)
{
    return document(
        RefusedTitle,
        QStringLiteral("<p>The help window does not open %1.</p>"
                       "<p>It opens web pages, whose addresses begin with <code>http://</code> or "
                       "<code>https://</code>, and the pages of the user's guide in %2.</p>")
                .arg(code(address), code(guideFolder)) +
            GuideHint);
}

QString onlineAsRoot(const QString &address)
{
    return document(
        OnlineAsRootTitle,
        QStringLiteral(
            "<p>The help window did not open %1: ombrel is running as the root user, and so "
            "the web engine that shows pages here runs without its sandbox, the protection that "
            "keeps a web page away from the rest of the computer. While that is so, the window "
            "shows only the user's guide installed with the program.</p>"
            "<p>To visit the support site, open that address in your own web browser, or start "
            "ombrel as your own user. A user may open the serial port without being root once "
            "they belong to the port's group (<code>dialout</code> on Debian): see "
            "<i>Connecting a USB adapter</i> in the guide.</p>")
                .arg(code(address)) +
            GuideHint);
}

QString unreachable(const QString &address, const QString &reason)
{
    return document(
        unreachableTitle(address),
        QStringLiteral("<p>The help window could not load %1: %2.</p>"
                       "<p>Check that the computer is connected to the network (a cable, or "
                       "Wi-Fi), then click <b>Refresh</b> to try again.</p>")
                .arg(code(address), reason.toHtmlEscaped()) +
            GuideHint);
}

QString rendererEnded(const QString &address, RendererEnd end)
{
    // The %1 in either wording stays open here and is filled below, with the address or, when that
    // is empty, with "a page".
    const QString what =
        end == RendererEnd::Hung
            ? QStringLiteral("stopped responding while it showed %1, and the window ended it")
            : QStringLiteral("ended unexpectedly while it showed %1");
    return document(
        end == RendererEnd::Hung ? HungTitle : CrashedTitle,
        QStringLiteral("<p>The part of the help window that draws pages %1.</p>"
                       "<p>Click <b>Refresh</b> to load the page again, or "
                       "<b>Back</b> to go to the page before it.</p>")
                .arg(what.arg(address.isEmpty() ? QStringLiteral("a page") : code(address))) +
            GuideHint);
}

QString openedInWebBrowser(const QString &address, bool opened)
{
    if (opened) {
        return document(
            OpenedInBrowserTitle,
            QStringLiteral("<p>%1 has opened in your web browser.</p>"
                           "<p>This help window shows the user's guide, installed with the "
                           "program; web pages open in your web browser.</p>")
                    .arg(code(address)) +
                GuideHint);
    }
    return document(NoBrowserTitle,
                    QStringLiteral("<p>The help window hands web pages to your web browser, but "
                                   "none opened %1.</p><p>Open that address in a web browser "
                                   "yourself, or set one as the default web browser in your "
                                   "system's settings.</p>")
                            .arg(code(address)) +
                        GuideHint);
}

} // namespace OwnPages
