#pragma once

#include <QWebEngineView>

// The help window's web browser: a web engine view that offers the operations the window uses
// under their names. Busy is true from the moment a navigation is asked for until its page has
// loaded, failed or been stopped; LocationName is the current page's title.
class brwWebBrowser : public QWebEngineView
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
    // A page has finished loading, failed, or was stopped.
    void DownloadComplete();

protected:
    // Links that ask for a new window open in this one.
    QWebEngineView *createWindow(QWebEnginePage::WebWindowType type) override;

private:
    // Set when a navigation is asked for, until the engine reports that it has started one: the
    // engine reports the start only after the call returns.
    bool m_navigationRequested = false;
    QString m_homePage;
    QString m_searchPage;
};
