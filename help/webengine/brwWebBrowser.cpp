#include "brwWebBrowser.h"

#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include "AddressRules.h"
#include "common/BuiltInSettings.h"
#include "EngineSandbox.h"
#include "EngineSettings.h"
#include "ProcessEnd.h"

namespace {

// How often the watchdog looks at the drawing process while a page is on its way.
constexpr int WatchdogIntervalMs = 250;

// Chromium's network error codes that the window words itself; the rest show the engine's text.
enum NetError
{
    Aborted = -3, // stopped, or replaced by another navigation: no failure
    FileNotFound = -6,
    TimedOut = -7,
    ConnectionRefused = -102,
    NameNotResolved = -105,
    InternetDisconnected = -106,
    AddressUnreachable = -109,
    ConnectionTimedOut = -118,
    NameResolutionFailed = -137,
};

QString failureReason(const QWebEngineLoadingInfo &info)
{
    QString reason;
    switch (info.errorCode()) {
    case NameNotResolved:
    case NameResolutionFailed:
        reason = QStringLiteral("the name %1 could not be found").arg(info.url().host());
        break;
    case ConnectionRefused:
        reason = QStringLiteral("the computer at that address refused the connection");
        break;
    case InternetDisconnected:
        reason = QStringLiteral("the computer is not connected to a network");
        break;
    case TimedOut:
    case ConnectionTimedOut:
        reason = QStringLiteral("the connection timed out");
        break;
    case AddressUnreachable:
        reason = QStringLiteral("that address cannot be reached from this network");
        break;
    case FileNotFound:
        reason = QStringLiteral("the file is missing");
        break;
    default:
        reason = info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain
                     ? QStringLiteral("the site's certificate is not valid")
                     : QStringLiteral("the page could not be loaded");
        break;
    }
    return reason + QStringLiteral(" (") + info.errorString() + u')';
}

} // namespace

// The browser's page: every navigation the engine is about to make is put to the browser first.
class HelpPage : public QWebEnginePage
{
public:
    HelpPage(QWebEngineProfile *profile, brwWebBrowser *browser)
        : QWebEnginePage(profile, browser), m_browser(browser)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return m_browser->allows(url, isMainFrame,
                                 type == NavigationTypeLinkClicked ||
                                     type == NavigationTypeFormSubmitted);
    }

private:
    brwWebBrowser *m_browser;
};

brwWebBrowser::brwWebBrowser(QWidget *parent)
    : QWebEngineView(parent), m_homePage(BuiltInSettings::SupportSiteHome),
      m_searchPage(BuiltInSettings::SupportSearchPage), m_guideFolder(guideFolder()),
      m_onlineAllowed(onlinePagesAllowed())
{
    QWebEngineProfile *profile = helpProfile();
    auto *helpPage = new HelpPage(profile ? profile : QWebEngineProfile::defaultProfile(), this);
    // A page that cannot be loaded gets the browser's own page, which says what to do.
    helpPage->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    setPage(helpPage);

    connect(this, &QWebEngineView::loadStarted, this, [this] {
        m_navigationRequested = false;
        *m_question = 0;
        m_watchdog.start();
    });
    // A jump within the same page changes the address without loading anything.
    connect(this, &QWebEngineView::urlChanged, this, [this] {
        m_navigationRequested = false;
        *m_question = 0;
    });
    connect(helpPage, &QWebEnginePage::loadingChanged, this, &brwWebBrowser::loadingChanged);
    connect(
        helpPage, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus status) { rendererEnded(status); });
    connect(this, &QWebEngineView::loadFinished, this, &brwWebBrowser::DownloadComplete);

    m_watchdog.setInterval(WatchdogIntervalMs);
    connect(&m_watchdog, &QTimer::timeout, this, &brwWebBrowser::watchRenderer);
}

bool brwWebBrowser::allows(const QUrl &url, bool isMainFrame, bool isLink)
{
    const AddressKind kind = addressKind(url, m_guideFolder);
    if (!isMainFrame)
        return kind != AddressKind::Web || m_onlineAllowed;
    // The browser's own pages, shown or gone back to; a page cannot link to one.
    if (url.scheme() == u"data")
        return !isLink && (m_ownPagePending || m_ownPageSubjects.contains(url));

    QString refusal;
    if (kind == AddressKind::Refused)
        refusal = OwnPages::refused(url.toDisplayString(), m_guideFolder);
    else if (kind == AddressKind::Web && !m_onlineAllowed)
        refusal = OwnPages::onlineAsRoot(url.toDisplayString());
    if (refusal.isEmpty())
        return true;
    // The engine is in the middle of deciding: the page follows once it has.
    m_navigationRequested = true;
    const QString address = url.toDisplayString();
    QMetaObject::invokeMethod(
        this, [this, refusal, address] { showOwnPage(refusal, address); }, Qt::QueuedConnection);
    return false;
}

void brwWebBrowser::showOwnPage(const QString &html, const QString &address)
{
    m_ownPagePending = true;
    m_pendingOwnSubject = address;
    m_navigationRequested = true;
    m_watchdog.start();
    setHtml(html);
}

void brwWebBrowser::Navigate(const QString &address)
{
    if (address.trimmed().isEmpty())
        return;
    const QUrl url = QUrl::fromUserInput(address);
    const AddressKind kind = addressKind(url, m_guideFolder);
    if (kind == AddressKind::Refused) {
        showOwnPage(OwnPages::refused(address.trimmed(), m_guideFolder), address.trimmed());
        return;
    }
    if (kind == AddressKind::Web && !m_onlineAllowed) {
        showOwnPage(OwnPages::onlineAsRoot(url.toDisplayString()), url.toDisplayString());
        return;
    }
    m_navigationRequested = true;
    m_watchdog.start();
    load(url);
}

void brwWebBrowser::GoBack()
{
    if (!history()->canGoBack())
        return;
    m_navigationRequested = true;
    m_watchdog.start();
    back();
}

void brwWebBrowser::GoForward()
{
    if (!history()->canGoForward())
        return;
    m_navigationRequested = true;
    m_watchdog.start();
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

// On one of the browser's own pages, the address it is about is tried again.
void brwWebBrowser::Refresh()
{
    const auto ownPage = m_ownPageSubjects.constFind(url());
    if (ownPage != m_ownPageSubjects.cend()) {
        Navigate(*ownPage);
        return;
    }
    if (url().isEmpty())
        return;
    m_navigationRequested = true;
    m_watchdog.start();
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

void brwWebBrowser::loadingChanged(const QWebEngineLoadingInfo &info)
{
    const bool ownPage = info.url().scheme() == u"data";
    if (ownPage && info.status() != QWebEngineLoadingInfo::LoadStartedStatus && m_ownPagePending) {
        m_ownPagePending = false;
        m_ownPageSubjects.insert(info.url(), m_pendingOwnSubject);
    }
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !ownPage)
        m_rendererEndsInARow = 0;
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || ownPage)
        return;
    // A drawing process that ended fails its load without an error: its own page follows.
    // A page stopped or replaced is no failure, and a web server's error page is a page.
    if (info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain ||
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        info.errorCode() == Aborted)
        return;
    const QString address = info.url().toDisplayString();
    const QString page = OwnPages::unreachable(address, failureReason(info));
    m_navigationRequested = true;
    QMetaObject::invokeMethod(
        this, [this, page, address] { showOwnPage(page, address); }, Qt::QueuedConnection);
}

QString brwWebBrowser::currentSubject() const
{
    const QUrl shown = page()->isLoading() ? page()->requestedUrl() : url();
    const auto ownPage = m_ownPageSubjects.constFind(shown);
    if (ownPage != m_ownPageSubjects.cend())
        return *ownPage;
    if (shown.scheme() == u"data")
        return m_pendingOwnSubject;
    return shown.toDisplayString();
}

void brwWebBrowser::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status)
{
    const bool hung = m_endedAsHung;
    m_endedAsHung = false;
    *m_question = 0;
    if (status == QWebEnginePage::NormalTerminationStatus && !hung)
        return;
    // Should the process that draws the browser's own page end too, the browser stops trying.
    if (++m_rendererEndsInARow > 2) {
        m_navigationRequested = false;
        m_ownPagePending = false;
        emit DownloadComplete();
        return;
    }
    const QString address = currentSubject();
    const QString page = OwnPages::rendererEnded(address, hung ? OwnPages::RendererEnd::Hung
                                                               : OwnPages::RendererEnd::Crashed);
    m_navigationRequested = true;
    QMetaObject::invokeMethod(
        this, [this, page, address] { showOwnPage(page, address); }, Qt::QueuedConnection);
}

// While a page is on its way, the process that draws it is asked a trivial question in a world
// of its own, apart from the page's scripts; a process busy with nothing else answers in
// milliseconds. One that leaves the question unanswered for the hang timeout is ended, and the
// browser shows its own page instead of "Working..." for good.
void brwWebBrowser::watchRenderer()
{
    if (!Busy()) {
        m_watchdog.stop();
        *m_question = 0;
        return;
    }
    const qint64 pid = page()->renderProcessPid();
    if (pid <= 0) {
        *m_question = 0;
        return;
    }
    if (*m_question != 0 && m_questionedPid == pid) {
        if (m_questionAge.elapsed() >= m_hangTimeoutMs) {
            *m_question = 0;
            m_endedAsHung = true;
            endProcess(pid);
        }
        return;
    }
    static int lastQuestion = 0;
    const int question = ++lastQuestion;
    *m_question = question;
    m_questionedPid = pid;
    m_questionAge.start();
    // The page answers pending questions while it is destroyed, after this window's own part is
    // gone: the answer reaches only the question's state, and only while that still exists.
    const std::weak_ptr<int> outstanding = m_question;
    page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                          [outstanding, question](const QVariant &) {
                              if (const auto asked = outstanding.lock();
                                  asked && *asked == question)
                                  *asked = 0;
                          });
}
