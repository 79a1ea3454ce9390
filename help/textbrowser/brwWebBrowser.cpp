#include "brwWebBrowser.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "AddressRules.h"
#include "common/BuiltInSettings.h"
#include "OwnPages.h"

namespace {

// The scheme of the browser's own pages, which only it can show.
const QString OwnScheme = QStringLiteral("ombrel-help");

} // namespace

brwWebBrowser::brwWebBrowser(QWidget *parent)
    : QTextBrowser(parent), m_homePage(BuiltInSettings::SupportSiteHome),
      m_searchPage(BuiltInSettings::SupportSearchPage), m_guideFolder(guideFolder())
{
    // Every link comes here, to go where the window's rules allow.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &link) { go(source().resolved(link), link.toString()); });
    connect(this, &QTextBrowser::sourceChanged, this, &brwWebBrowser::DownloadComplete);
}

void brwWebBrowser::Navigate(const QString &address)
{
    const QString typed = address.trimmed();
    if (typed.isEmpty())
        return;
    go(QUrl::fromUserInput(typed), typed);
}

void brwWebBrowser::go(const QUrl &url, const QString &typed)
{
    switch (addressKind(url, m_guideFolder)) {
    case AddressKind::Guide:
        if (!QFileInfo::exists(url.toLocalFile())) {
            showOwnPage(
                OwnPages::unreachable(url.toDisplayString(), QStringLiteral("the file is missing")),
                url.toDisplayString());
            return;
        }
        setSource(url, QTextDocument::HtmlResource);
        return;
    case AddressKind::Blank:
        setSource(url, QTextDocument::HtmlResource);
        return;
    case AddressKind::Web: {
        const bool opened = QDesktopServices::openUrl(url);
        showOwnPage(OwnPages::openedInWebBrowser(url.toDisplayString(), opened),
                    url.toDisplayString());
        return;
    }
    case AddressKind::Refused:
        showOwnPage(OwnPages::refused(typed, m_guideFolder), typed);
        return;
    }
}

void brwWebBrowser::showOwnPage(const QString &html, const QString &address)
{
    const QUrl page(OwnScheme + QStringLiteral(":page/") + QString::number(m_ownPages.size() + 1));
    m_ownPages.insert(page, {html, address});
    setSource(page, QTextDocument::HtmlResource);
}

void brwWebBrowser::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    m_loading = name;
    QTextBrowser::doSetSource(name, type);
}

QVariant brwWebBrowser::loadResource(int type, const QUrl &name)
{
    const QUrl resolved = name.isRelative() ? m_loading.resolved(name) : name;
    if (resolved.scheme() == OwnScheme)
        return m_ownPages.value(resolved).html;
    if (resolved.scheme() == u"about")
        return QStringLiteral("<html></html>");
    // The guide and what it links to (its style sheet): from its folder only.
    if (addressKind(resolved, m_guideFolder) != AddressKind::Guide)
        return {};
    return QTextBrowser::loadResource(type, resolved);
}

void brwWebBrowser::GoBack()
{
    backward();
}

void brwWebBrowser::GoForward()
{
    forward();
}

void brwWebBrowser::GoHome()
{
    Navigate(m_homePage);
}

void brwWebBrowser::GoSearch()
{
    Navigate(m_searchPage);
}

// A page is shown as soon as it is asked for: there is nothing to stop.
void brwWebBrowser::Stop() {}

// On one of the browser's own pages, the address it is about is tried again.
void brwWebBrowser::Refresh()
{
    const auto ownPage = m_ownPages.constFind(source());
    if (ownPage != m_ownPages.cend()) {
        Navigate(ownPage->address);
        return;
    }
    if (!source().isEmpty())
        reload();
}

bool brwWebBrowser::Busy() const
{
    return false;
}

QString brwWebBrowser::LocationName() const
{
    return documentTitle();
}

QString brwWebBrowser::LocationURL() const
{
    return source().toString();
}
