/*
 * Keeps a single help window, lays out its toolbar, address box and browser, and turns clicks and
 * typed addresses into navigations. showWindow() creates the window and runs Form_Load(), or
 * raises the one that exists. Navigations started from the window's own controls also start
 * timTimer, which polls Busy() and holds the caption at "Working..." until the browser is idle;
 * DownloadComplete sets the caption too, which covers links followed inside a page. The controls
 * must exist before the window is shown, because resizeEvent() uses them unchecked.
 */
#include "frmBrowser.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include "common/BuiltInSettings.h"
#include "widgets/Appearance.h"
#include "widgets/SingleWindow.h"
#include "widgets/Twips.h"

namespace {

// Becomes null by itself when the window is deleted, so the next showWindow() creates a new one
// and instance() never returns a dangling pointer.
QPointer<frmBrowser> loadedBrowser;

// The layout, in twips.
constexpr int ToolBarHeight = 540;
constexpr int AddressRowHeight = 675;
constexpr int BrowserLeft = 50;
constexpr int SideMargins = 100;  // the browser and the address box leave 50 on either side
constexpr int BottomMargin = 100; // under the browser
constexpr int LabelGap = 15;      // between the address label and the address box
constexpr int TimerIntervalMs = 5;
constexpr int KeyEnter = 13;

// The toolbar's buttons in order: key (also the text and tooltip) and the desktop theme's
// picture for it, where the theme has one; otherwise the program's own picture is used.
struct ToolbarButton
{
    // The key also ties three places together: the picture's file name in lower case, the action's
    // object name, and the comparisons in tbToolBar_ButtonClick(). Change it in all of them.
    const char *key;
    const char *themePicture;
};
constexpr ToolbarButton ToolbarButtons[] = {
    {"Back", "go-previous"},     {"Forward", "go-next"}, {"Stop", "process-stop"},
    {"Refresh", "view-refresh"}, {"Home", "go-home"},    {"Search", "edit-find"},
};

// The program's own pictures are drawings where the module can show them (with Qt's SVG icon
// engine) and renders at 1x and 2x where it may not count on that (Windows).
QIcon buttonPicture(const ToolbarButton &button)
{
    const QString name =
        QStringLiteral(":/ombrel-help/") + QString::fromLatin1(button.key).toLower();
    QIcon ownPicture;
    for (const char *suffix : {".svg", ".png", "@2x.png"}) {
        if (QFile::exists(name + QLatin1String(suffix)))
            ownPicture.addFile(name + QLatin1String(suffix));
    }
    return QIcon::fromTheme(QString::fromLatin1(button.themePicture), ownPicture);
}

// Pixels to twips, for the layout rules, which are in twips.
constexpr int inTwips(int pixels)
{
    return pixels * 15;
}

} // namespace

frmBrowser *frmBrowser::instance()
{
    return loadedBrowser;
}

void frmBrowser::showWindow(const QString &helpAddress)
{
    if (loadedBrowser) {
        loadedBrowser->bringForward();
        return;
    }
    // Stored before Form_Load() runs, so the window can already be found while it loads. It has no
    // parent to delete it.
    loadedBrowser = new frmBrowser;
    loadedBrowser->Form_Load(helpAddress);
}

frmBrowser::frmBrowser()
{
    setUpWindow(this, QStringLiteral("frmBrowser"), QStringLiteral("Help"),
                WindowKind::MaximizedOutOfTaskBar);
    setGeometry(twipsRect(3060, 3345, 5430, 5115));

    buildControls();

    connect(timTimer, &QTimer::timeout, this, &frmBrowser::timTimer_Timer);
    connect(cboAddress, &QComboBox::activated, this, &frmBrowser::cboAddress_Click);
    // The line edit exists only because buildControls() made the box editable, so this has to come
    // after that call.
    cboAddress->lineEdit()->installEventFilter(this);
    connect(tbToolBar, &QToolBar::actionTriggered, this, &frmBrowser::tbToolBar_ButtonClick);
    // Before "::" only type names are looked up, so this means the class although the member of
    // the same name hides it elsewhere.
    connect(brwWebBrowser, &brwWebBrowser::DownloadComplete, this,
            &frmBrowser::brwWebBrowser_DownloadComplete);
}

void frmBrowser::buildControls()
{
    tbToolBar = new QToolBar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setMovable(false);
    tbToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbToolBar->setIconSize(QSize(twips(360), twips(360)));
    for (const ToolbarButton &button : ToolbarButtons) {
        const QString key = QString::fromLatin1(button.key);
        imlIcons.insert(key, buttonPicture(button));
        QAction *action = tbToolBar->addAction(imlIcons.value(key), key);
        action->setObjectName(key);
        action->setToolTip(key);
    }

    picAddress = new QWidget(this);
    picAddress->setObjectName(QStringLiteral("picAddress"));
    lblAddress = new QLabel(QStringLiteral("&Address:"), picAddress);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setGeometry(twipsRect(45, 60, 3075, 255));
    cboAddress = new QComboBox(picAddress);
    cboAddress->setObjectName(QStringLiteral("cboAddress"));
    cboAddress->setGeometry(twipsRect(45, 285, 3795, 315));
    cboAddress->setEditable(true);
    // The list holds only the address the window opened with: typed addresses are not added,
    // and no completion rewrites what is typed.
    cboAddress->setInsertPolicy(QComboBox::NoInsert);
    // Must follow setEditable(true), which gives the box a completer of its own.
    cboAddress->setCompleter(nullptr);
    cboAddress->setEditText(BuiltInSettings::ExperiencesPage);
    // The buddy is what lets the label's "&A" shortcut move the focus to the address box.
    lblAddress->setBuddy(cboAddress);

    // Without the leading "::" the name would find the member pointer, not the class.
    brwWebBrowser = new ::brwWebBrowser(this);
    brwWebBrowser->setObjectName(QStringLiteral("brwWebBrowser"));
    // The top, 1215, is ToolBarHeight plus AddressRowHeight (540 + 675). Form_Resize() changes
    // only the size, so this must follow if either height changes.
    brwWebBrowser->setGeometry(twipsRect(50, 1215, 5393, 3734));

    timTimer = new QTimer(this);
    timTimer->setObjectName(QStringLiteral("timTimer"));
    timTimer->setInterval(TimerIntervalMs);
}

void frmBrowser::bringForward()
{
    // Clears only the minimized flag: a window that was maximized before it was minimized comes
    // back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void frmBrowser::Form_Load(const QString &helpAddress)
{
    showMaximized();
    tbToolBar->update();
    Form_Resize();
    // Replaces the position from buildControls(): the label's top 60 and height 255 plus the gap
    // of 15 put the box at 330 twips.
    cboAddress->move(twips(BrowserLeft),
                     twips(inTwips(lblAddress->y()) + inTwips(lblAddress->height()) + LabelGap));
    // With no address nothing is loaded, and the box keeps the text that buildControls() gave it.
    if (!helpAddress.isEmpty()) {
        cboAddress->setEditText(helpAddress);
        cboAddress->addItem(cboAddress->currentText());
        // Ticks arrive through the event loop, so the first one comes after Navigate() has
        // returned and sees its effect on Busy(). If Navigate() rejects the address, that tick
        // simply stops the timer.
        timTimer->start();
        brwWebBrowser->Navigate(helpAddress);
    }
}

void frmBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Sizes below the margins (a tiny or minimized window) leave the controls empty.
void frmBrowser::Form_Resize()
{
    const int width = inTwips(this->width());
    const int height = inTwips(this->height());
    tbToolBar->setGeometry(0, 0, this->width(), twips(ToolBarHeight));
    picAddress->setGeometry(0, tbToolBar->height(), this->width(), twips(AddressRowHeight));

    cboAddress->resize(twips(qMax(0, width - SideMargins)), cboAddress->height());
    // Measured from the address row as placed above, so that row must be set first. In a window
    // 9000 twips high the row ends at 1215, which leaves the browser 9000 - 1215 - 100 = 7685.
    const int pictureBottom = inTwips(picAddress->y()) + inTwips(picAddress->height());
    brwWebBrowser->resize(twips(qMax(0, width - SideMargins)),
                          twips(qMax(0, height - pictureBottom - BottomMargin)));
}

void frmBrowser::timTimer_Timer()
{
    // Ticks go on while the browser is busy; the first idle one stops the timer and shows the
    // page's title.
    if (brwWebBrowser->Busy()) {
        setWindowTitle(QStringLiteral("Working..."));
        return;
    }
    timTimer->stop();
    setWindowTitle(brwWebBrowser->LocationName());
}

void frmBrowser::cboAddress_Click()
{
    // Runs for an entry picked from the list and for Enter alike; in both cases currentText() is
    // the text in the box.
    timTimer->start();
    brwWebBrowser->Navigate(cboAddress->currentText());
}

void frmBrowser::cboAddress_KeyPress(int keyAscii)
{
    if (keyAscii == KeyEnter)
        cboAddress_Click();
}

bool frmBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cboAddress->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cboAddress_KeyPress(KeyEnter);
            // Consumes the key. Otherwise the combo box would handle Enter too and, for text that
            // matches its list entry, emit activated and navigate a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmBrowser::tbToolBar_ButtonClick(QAction *button)
{
    // Started for every button; if Back or Forward has nowhere to go, an idle browser ends it at
    // the next tick.
    timTimer->start();
    const QString key = button->objectName();
    if (key == u"Back") {
        brwWebBrowser->GoBack();
    } else if (key == u"Forward") {
        brwWebBrowser->GoForward();
    } else if (key == u"Refresh") {
        brwWebBrowser->Refresh();
    } else if (key == u"Home") {
        brwWebBrowser->GoHome();
    } else if (key == u"Search") {
        brwWebBrowser->GoSearch();
    } else if (key == u"Stop") {
        // Stopped first, so that no later tick puts "Working..." back over the title set here.
        timTimer->stop();
        brwWebBrowser->Stop();
        setWindowTitle(brwWebBrowser->LocationName());
    }
}

void frmBrowser::brwWebBrowser_DownloadComplete()
{
    setWindowTitle(brwWebBrowser->LocationName());
}
