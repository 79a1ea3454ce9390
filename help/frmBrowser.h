#pragma once

#include <QHash>
#include <QIcon>
#include <QWidget>

#include "brwWebBrowser.h"

class QAction;
class QComboBox;
class QLabel;
class QTimer;
class QToolBar;

// The help window: a web browser with a toolbar and an address box, showing the program's help
// page or the support site. It opens on the address it is given when it loads; while it is
// loaded, showing it again only brings it forward. Closing it unloads it.
class frmBrowser : public QWidget
{
    Q_OBJECT

public:
    // Shows the help window: loads it on helpAddress when it is not loaded, otherwise brings
    // it forward, a minimized window included, without navigating.
    static void showWindow(const QString &helpAddress);
    // The help window if it is loaded, else nullptr.
    static frmBrowser *instance();

    QToolBar *tbToolBar;
    QWidget *picAddress;
    QLabel *lblAddress;
    QComboBox *cboAddress;
    // The control shares its name with its class.
    ::brwWebBrowser *brwWebBrowser;
    QTimer *timTimer;
    QHash<QString, QIcon> imlIcons; // toolbar pictures by button key

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    frmBrowser();
    void buildControls();
    void bringForward();

    void Form_Load(const QString &helpAddress);
    void Form_Resize();
    void timTimer_Timer();
    void cboAddress_Click();
    void cboAddress_KeyPress(int keyAscii);
    void tbToolBar_ButtonClick(QAction *button);
    void brwWebBrowser_DownloadComplete();
};
