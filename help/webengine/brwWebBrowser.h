#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include "OwnPages.h"

class QWebEngineLoadingInfo;

// The help window's web browser: a web engine view that offers the operations the window uses
// under their names. Busy is true from the moment a navigation is asked for until its page has
// loaded, failed or been stopped; LocationName is the current page's title.
//
// It opens only what AddressKind allows, and web pages only while the engine has its sandbox
// (not for root). Where it does not show the page asked for (an address it refuses, a page that
// cannot be loaded, a drawing process that crashed or stopped answering) it shows a page of its
// own that says so, and Busy ends.
class brwWebBrowser : public QWebEngineView
{
    Q_OBJECT
    Q_PROPERTY(bool Busy READ Busy)
    Q_PROPERTY(QString LocationName READ LocationName)
    Q_PROPERTY(QString LocationURL READ LocationURL)
    Q_PROPERTY(QString HomePage READ HomePage WRITE setHomePage)
    Q_PROPERTY(QString SearchPage READ SearchPage WRITE setSearchPage)
    // How long the process that draws the page may leave a question unanswered, in ms, before
    // the browser takes it for hung and ends it.
    Q_PROPERTY(int HangTimeout READ HangTimeout WRITE setHangTimeout)

public:
    explicit brwWebBrowser(QWidget *parent = nullptr);

    void Navigate(const QString &address);
    void GoBack();
    void GoForward();
    void GoHome();
    void GoSearch();
    void Stop();
    void Refresh();

    bool Busy() const;
    QString LocationName() const;
    QString LocationURL() const;

    // The pages Home and Search go to: the support site's home and search pages unless set.
    QString HomePage() const { return m_homePage; }
    void setHomePage(const QString &address) { m_homePage = address; }
    QString SearchPage() const { return m_searchPage; }
    void setSearchPage(const QString &address) { m_searchPage = address; }
    int HangTimeout() const { return m_hangTimeoutMs; }
    void setHangTimeout(int ms) { m_hangTimeoutMs = ms; }

signals:
    // A page has finished loading, failed, or was stopped.
    void DownloadComplete();

protected:
    // Links that ask for a new window open in this one.
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    friend class HelpPage;
    // Whether the engine may go to `url`; where it may not, the page saying why is shown.
    bool allows(const QUrl &url, bool isMainFrame, bool isLink);
    // Shows one of the browser's own pages about `address` (what Refresh tries again).
    void showOwnPage(const QString &html, const QString &address);
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status);
    void watchRenderer();
    // The address the current page is about: the page's own, or the one an own page stands for.
    QString currentSubject() const;

    // Set when a navigation is asked for, until the engine reports that it has started one: the
    // engine reports the start only after the call returns.
    bool m_navigationRequested = false;
    QString m_homePage;
    QString m_searchPage;
    QString m_guideFolder;
    bool m_onlineAllowed = true;

    // The own pages shown, by their address in the engine, with the address each is about.
    QHash<QUrl, QString> m_ownPageSubjects;
    QString m_pendingOwnSubject; // for the own page being loaded
    bool m_ownPagePending = false;
    int m_rendererEndsInARow = 0;

    // While busy, the drawing process is asked a trivial question now and then; one it leaves
    // unanswered for m_hangTimeoutMs is hung.
    QTimer m_watchdog;
    int m_hangTimeoutMs = 10000;
    // the question outstanding, 0 when none; shared with the answer's callback
    std::shared_ptr<int> m_question = std::make_shared<int>(0);
    qint64 m_questionedPid = 0; // the process it went to
    QElapsedTimer m_questionAge;
    bool m_endedAsHung = false;
};
