#include "brwWebBrowser.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "common/BuiltInSettings.h"
#include "EngineSettings.h"

brwWebBrowser::brwWebBrowser(QWidget *parent)
    : QWebEngineView(parent), m_homePage(BuiltInSettings::SupportSiteHome),
      m_searchPage(BuiltInSettings::SupportSearchPage)
{
    if (QWebEngineProfile *profile = helpProfile())
        setPage(new QWebEnginePage(profile, this));
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_navigationRequested = false; });
    // A jump within the same page changes the address without loading anything.
    connect(this, &QWebEngineView::urlChanged, this, [this] { m_navigationRequested = false; });
    connect(this, &QWebEngineView::loadFinished, this, &brwWebBrowser::DownloadComplete);
}

void brwWebBrowser::Navigate(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return;
    // A script address runs in the page that is shown and loads nothing, so the engine never
    // reports a start for it; a page the script itself goes to is a load of its own.
    m_navigationRequested = url.scheme().compare(u"javascript", Qt::CaseInsensitive) != 0;
    load(url);
}

void brwWebBrowser::GoBack()
{
    if (!history()->canGoBack())
        return;
    m_navigationRequested = true;
    back();
}

void brwWebBrowser::GoForward()
{
    if (!history()->canGoForward())
        return;
    m_navigationRequested = true;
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

void brwWebBrowser::Stop()
{
    m_navigationRequested = false;
    stop();
}

void brwWebBrowser::Refresh()
{
    if (url().isEmpty())
        return;
    m_navigationRequested = true;
    reload();
}

bool brwWebBrowser::Busy() const
{
    return m_navigationRequested || page()->isLoading();
}

QString brwWebBrowser::LocationName() const
{
    return title();
}

QString brwWebBrowser::LocationURL() const
{
    return url().toString();
}

QWebEngineView *brwWebBrowser::createWindow(QWebEnginePage::WebWindowType)
{
    return this;
}
