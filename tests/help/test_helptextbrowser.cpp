/*
 * Drives the help window from outside: each test opens an address through the launcher, finds the
 * window and its parts by object name, and works them by toolbar actions, typed keys or emitted
 * signals. The window's caption is the main sign of progress, so tests wait for it to change
 * before they read the page, the address box or the timer. Web addresses that the window hands on
 * end up in a list, which shows both what was passed on and how often. That list is emptied before
 * each test and the window is closed after it, so tests share only the handlers and a temporary
 * folder.
 */
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>

#include "help/HelpLauncher.h"

// The help window where there is no web engine (Windows): a text browser that shows the guide
// installed with the program and hands web addresses to the user's web browser, saying so. It
// is loaded from its module as the program loads it, beside the guide in the build tree. The
// user's web browser is played by a handler that records what it was given.

namespace {

// The caption the window has once the guide is loaded; most tests wait for it before going on.
const QString GuideTitle = QStringLiteral("Tarrowin Config \u2013 User's guide");

// Builds the guide's file address from the folder of the test's own executable, so the working
// directory does not matter. The text must match what the address box shows, as opensTheGuide
// compares the two.
QString guideAddress()
{
    return QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath())
                                   .absoluteFilePath(QStringLiteral("help/index.html")))
        .toString();
}

} // namespace

// Stands in for the user's web browser.
class WebBrowserStandIn : public QObject
{
    Q_OBJECT

public:
    // In order of arrival with repeats kept, so a second hand-over of the same address shows as a
    // size of 2.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, given as text in initTestCase, so it must remain a
    // slot taking one QUrl.
    void open(const QUrl &url) { opened << url; }
};

class HelpTextBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by itself: initTestCase runs once, init and cleanup run around
    // each test and each data row, and a slot ending in _data supplies the rows for its namesake.
    void initTestCase();
    void init();
    void cleanup();
    void opensTheGuide();
    void guideShowsWithItsStyle();
    void linksWithinTheGuide();
    void webAddressesOpenInTheWebBrowser_data();
    void webAddressesOpenInTheWebBrowser();
    void addressesItRefuses_data();
    void addressesItRefuses();
    void missingPageOfTheGuide();
    void backAndForwardOverItsOwnPages();
    void refreshOnItsOwnPageTriesAgain();
    void stopStopsTheCaptionTimer();
    void picturesWithoutSvg();

private:
    QWidget *show(const QString &address);
    QWidget *window() const;
    // This and the helpers below look the window up afresh on each call and need it to be open,
    // since window() gives null otherwise.
    QTextBrowser *browser() const { return window()->findChild<QTextBrowser *>("brwWebBrowser"); }
    QComboBox *addressBox() const { return window()->findChild<QComboBox *>("cboAddress"); }
    void click(const QString &key) { window()->findChild<QAction *>(key)->trigger(); }
    void typeAddress(const QString &address);
    QString pageText() const { return browser()->toPlainText(); }

    WebBrowserStandIn m_webBrowser;
    QTemporaryDir m_dir;
};

void HelpTextBrowserTest::initTestCase()
{
    QVERIFY(QFileInfo::exists(QUrl(guideAddress()).toLocalFile()));
    QVERIFY(m_dir.isValid());
    // Set before any window opens; without these handlers a web address would start the real
    // browser of whoever runs the tests.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_webBrowser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_webBrowser, "open");
}

void HelpTextBrowserTest::init()
{
    m_webBrowser.opened.clear();
}

// Also runs after a failed test. It waits until the window is destroyed, not just hidden, because
// window() searches by name and could otherwise hand the next test the old one.
void HelpTextBrowserTest::cleanup()
{
    if (QPointer<QWidget> open = window()) {
        open->close();
        QTRY_VERIFY(open.isNull());
    }
}

QWidget *HelpTextBrowserTest::window() const
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"frmBrowser")
            return widget;
    }
    return nullptr;
}

// Returns null when no window came up.
QWidget *HelpTextBrowserTest::show(const QString &address)
{
    showHelpBrowser(address, {QStringLiteral(OMBREL_HELP_MODULE)});
    return window();
}

void HelpTextBrowserTest::typeAddress(const QString &address)
{
    QLineEdit *edit = addressBox()->lineEdit();
    // The box already holds the current address, and the typed keys would be added to it.
    edit->clear();
    QTest::keyClicks(edit, address);
    QTest::keyClick(edit, Qt::Key_Return);
}

void HelpTextBrowserTest::opensTheGuide()
{
    QWidget *opened = show(guideAddress());
    QVERIFY(opened);
    QVERIFY(opened->isMaximized());
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    QCOMPARE(addressBox()->currentText(), guideAddress());
    QCOMPARE(addressBox()->count(), 1);
    QVERIFY(pageText().contains(u"Troubleshooting by status line message"));
    QVERIFY(!window()->findChild<QTimer *>("timTimer")->isActive());
    QVERIFY(m_webBrowser.opened.isEmpty());

    // Leaves the maximized state first, so that the size set next is the one in the picture.
    opened->showNormal();
    opened->resize(900, 700);
    QDir().mkpath(QStringLiteral(OMBREL_SCREENSHOTS));
    const QString picture = QStringLiteral(OMBREL_SCREENSHOTS "/help-textbrowser.png");
    QVERIFY(opened->grab().save(picture));
    qInfo("%s", qPrintable(picture));
}

// The guide's style sheet reaches the text browser: headings in the guide's blue, status line
// texts on their grey, tables with their rules.
void HelpTextBrowserTest::guideShowsWithItsStyle()
{
    QWidget *opened = show(guideAddress());
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    QTextDocument *document = browser()->document();

    const QTextCursor heading = document->find(QStringLiteral("User's guide"));
    QVERIFY(!heading.isNull());
    // A found cursor has the match selected, and its character format is that of the last
    // character matched.
    QCOMPARE(heading.charFormat().foreground().color(), QColor(0x1d, 0x4a, 0x7a));
    const QTextCursor status = document->find(QStringLiteral("Could not open Port 1"));
    QVERIFY(!status.isNull());
    QCOMPARE(status.charFormat().background().color(), QColor(0xec, 0xe9, 0xd8));
    // The search starts after the table's heading text, so an earlier mention of the same words
    // outside the table is not picked up.
    const QTextCursor cell = document->find(QStringLiteral("Calibration Variable"),
                                            document->find(QStringLiteral("Field in the window")));
    QVERIFY(cell.currentTable());
    QVERIFY(cell.currentTable()->format().border() > 0);
}

void HelpTextBrowserTest::linksWithinTheGuide()
{
    QWidget *opened = show(guideAddress());
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    // Emits the browser's own signal by name, which plays a click on a link without having to find
    // its place on the screen.
    QVERIFY(QMetaObject::invokeMethod(browser(), "anchorClicked", Q_ARG(QUrl, QUrl("#trouble"))));
    QCOMPARE(browser()->source().fragment(), QStringLiteral("trouble"));
    QCOMPARE(opened->windowTitle(), GuideTitle);
    QVERIFY(m_webBrowser.opened.isEmpty());
}

// The first column is the way the address is reached. For Home and Search the address is only the
// expected result, as the action supplies its own.
void HelpTextBrowserTest::webAddressesOpenInTheWebBrowser_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("address");
    QTest::newRow("Support online") << "open"
                                    << "https://www.quorvale.example/";
    QTest::newRow("Home") << "Home"
                          << "https://www.quorvale.example/";
    QTest::newRow("Search") << "Search"
                            << "https://www.quorvale.example/search.htm";
    QTest::newRow("typed") << "type"
                           << "http://www.quorvale.example/experiences.htm";
    QTest::newRow("the guide's link") << "link"
                                      << "https://www.quorvale.example/experiences.htm";
}

void HelpTextBrowserTest::webAddressesOpenInTheWebBrowser()
{
    QFETCH(QString, how);
    QFETCH(QString, address);

    QWidget *opened = show(how == u"open" ? address : guideAddress());
    if (how == u"Home" || how == u"Search")
        click(how);
    else if (how == u"type")
        typeAddress(address);
    else if (how == u"link")
        QVERIFY(QMetaObject::invokeMethod(browser(), "anchorClicked", Q_ARG(QUrl, QUrl(address))));

    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Opened in your web browser"));
    // Comparing the whole list also fails if the address was handed over twice.
    QCOMPARE(m_webBrowser.opened, QList<QUrl>{QUrl(address)});
    QVERIFY2(pageText().contains(address + QStringLiteral(" has opened in your web browser")),
             qPrintable(pageText()));
    QVERIFY(pageText().contains(u"Help \u203a Contents"));
    QTRY_VERIFY(!window()->findChild<QTimer *>("timTimer")->isActive());
}

void HelpTextBrowserTest::addressesItRefuses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("engine page") << "chrome://crash";
    QTest::newRow("source view") << "view-source:https://www.quorvale.example/";
    QTest::newRow("script") << "javascript:void(0)";
    QTest::newRow("data") << "data:text/html,<title>x</title>";
    // A path in the test's temporary folder, where no such file is created.
    QTest::newRow("file outside the guide")
        << QUrl::fromLocalFile(m_dir.filePath("x.html")).toString();
    QTest::newRow("unknown scheme") << "ombrel-nowhere:guide";
}

void HelpTextBrowserTest::addressesItRefuses()
{
    QFETCH(QString, address);

    QWidget *opened = show(guideAddress());
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    typeAddress(address);
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Address not opened"));
    QVERIFY2(pageText().contains(QStringLiteral("does not open ") + address),
             qPrintable(pageText()));
    // The page must name the guide's folder with symbolic links resolved and in the platform's
    // separators.
    QVERIFY(pageText().contains(
        QDir::toNativeSeparators(QFileInfo(QUrl(guideAddress()).toLocalFile()).canonicalPath())));
    QVERIFY(m_webBrowser.opened.isEmpty());
}

void HelpTextBrowserTest::missingPageOfTheGuide()
{
    // Only the file name changes, so the address stays inside the guide's folder and the page must
    // speak of a missing file, not of a refused address.
    const QString missing = QString(guideAddress()).replace("index.html", "nowhere.html");
    QWidget *opened = show(missing);
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Cannot open nowhere.html"));
    QVERIFY(pageText().contains(u"the file is missing"));
}

void HelpTextBrowserTest::backAndForwardOverItsOwnPages()
{
    QWidget *opened = show(guideAddress());
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    typeAddress(QStringLiteral("https://www.quorvale.example/"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Opened in your web browser"));

    click("Back");
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    click("Forward");
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Opened in your web browser"));
    // Going back and forth shows the page again; it does not open the web browser again.
    QCOMPARE(m_webBrowser.opened.size(), 1);
}

void HelpTextBrowserTest::refreshOnItsOwnPageTriesAgain()
{
    QWidget *opened = show(QStringLiteral("https://www.quorvale.example/"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Opened in your web browser"));
    click("Refresh");
    // One entry from opening the window and one from Refresh.
    QTRY_COMPARE(m_webBrowser.opened.size(), 2);
    QCOMPARE(m_webBrowser.opened.last(), QUrl("https://www.quorvale.example/"));
}

void HelpTextBrowserTest::stopStopsTheCaptionTimer()
{
    QWidget *opened = show(guideAddress());
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    auto *timer = window()->findChild<QTimer *>("timTimer");
    // Loading has already stopped the timer, so it is started by hand to give Stop something to
    // do.
    timer->start();
    click("Stop");
    QVERIFY(!timer->isActive());
    QCOMPARE(opened->windowTitle(), GuideTitle);
}

// Windows builds have no Qt SVG: the toolbar's pictures come from PNG renders, and the module
// does not bring in Qt's SVG library.
void HelpTextBrowserTest::picturesWithoutSvg()
{
    QWidget *opened = show(guideAddress());
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    for (const char *key : {"Back", "Forward", "Stop", "Refresh", "Home", "Search"}) {
        const QIcon icon = window()->findChild<QAction *>(key)->icon();
        QVERIFY2(!icon.pixmap(24, 24).isNull(), key);
        // The second size is twice the first, as a display at double scale would ask for.
        QVERIFY2(!icon.pixmap(48, 48).isNull(), key);
    }
    // Lists the libraries mapped into this process, the test's own included. Where the file cannot
    // be opened, this check is skipped.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly))
        QVERIFY(!maps.readAll().contains("libQt6Svg"));
}

QTEST_MAIN(HelpTextBrowserTest)
#include "test_helptextbrowser.moc"
