#pragma once

#include <QHash>
#include <QTextBrowser>
#include <QUrl>

// The help window's browser where there is no web engine (Windows builds): a text browser that
// shows the user's guide, and hands web addresses (the support site, its links) to the user's
// web browser, showing a page of its own that says so. It offers the same operations as the
// web engine's browser, under the same names. Pages load at once, so it is never Busy for long.
class brwWebBrowser : public QTextBrowser
{
    Q_OBJECT
    Q_PROPERTY(bool Busy READ Busy)
    Q_PROPERTY(QString LocationName READ LocationName)
    Q_PROPERTY(QString LocationURL READ LocationURL)
    Q_PROPERTY(QString HomePage READ HomePage WRITE setHomePage)
    Q_PROPERTY(QString SearchPage READ SearchPage WRITE setSearchPage)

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

signals:
    // A page has been shown.
    void DownloadComplete();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void doSetSource(const QUrl &name, QTextDocument::ResourceType type) override;

private:
    void go(const QUrl &url, const QString &typed);
    // Shows one of the browser's own pages about `address` (what Refresh tries again).
    void showOwnPage(const QString &html, const QString &address);

    QString m_homePage;
    QString m_searchPage;
    QString m_guideFolder;
    QUrl m_loading; // the page being shown, against which its relative links are resolved

    struct OwnPage
    {
        QString html;
        QString address;
    };
    QHash<QUrl, OwnPage> m_ownPages; // by their address in this browser
};
