#include <QtTest>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <signal.h>
#include <unistd.h>

#include "HelpWindow.h"
#include "LocalWebServer.h"

// The help window, shown in the test's process as the help program shows it, against pages from
// a local web server and the guide built beside it. As root the window opens no web pages; a build
// with the test hooks lets these tests lift that (OMBREL_HELP_ONLINE_AS_ROOT), and one test checks
// the rule itself. Without the hooks, as root, the tests that need web pages are skipped.

namespace {

const QString GuideTitle = QStringLiteral("Tarrowin Config \u2013 User's guide");

QString guideAddress()
{
    return QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath())
                                   .absoluteFilePath(QStringLiteral("help/index.html")))
        .toString();
}

} // namespace

class HelpBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnHelpAddress_data();
    void opensOnHelpAddress();
    void showingAgainOnlyBringsForward_data();
    void showingAgainOnlyBringsForward();
    void reopeningUsesTheNewAddress();
    void emptyAddressOpensEmptyBrowser();
    void enterInAddressBoxNavigates();
    void backAndForward();
    void pickingTheListEntryNavigates();
    void toolbarButtons_data();
    void toolbarButtons();
    void stopSetsCaptionAtOnce();
    void jumpWithinPageEndsWorking();
    void addressBoxRules_data();
    void addressBoxRules();
    void pageThatCannotBeReached_data();
    void pageThatCannotBeReached();
    void rendererKilledFromOutside();
    void rendererThatHangs();
    void asRootOnlyTheGuide();
    void layout_data();
    void layout();
    void environmentIsPutBack();
    void programEndsWithTheLastWindow();

private:
    // Shows the window on `address`, as the help program does.
    QWidget *show(const QString &address);
    // Runs this test function in a process of its own: for what ends the application.
    bool inOwnProcess();
    QString pageText();
    QWidget *window() const;
    QObject *browser() const { return window()->findChild<QObject *>("brwWebBrowser"); }
    QComboBox *addressBox() const { return window()->findChild<QComboBox *>("cboAddress"); }
    void click(const QString &key) { window()->findChild<QAction *>(key)->trigger(); }
    void typeAddress(const QString &address);
    bool busy() const { return browser()->property("Busy").toBool(); }
    bool captionTimerRuns() const { return window()->findChild<QTimer *>("timTimer")->isActive(); }
    QString location() const { return browser()->property("LocationURL").toString(); }

    LocalWebServer m_server;
    QTemporaryDir m_dir;
    QString m_filePage;    // the guide
    QString m_outsidePage; // a page outside the guide's folder
    // The variables the help window sets for the engine, as the test's environment had them.
    QHash<QByteArray, QByteArray> m_environment;
};

static const QByteArray EngineVariables[] = {"QTWEBENGINE_CHROMIUM_FLAGS", "QT_XCB_GL_INTEGRATION"};

void HelpBrowserTest::initTestCase()
{
    m_server.addPage("/one.html", "Page one");
    m_server.addPage("/two.html", "Page two");
    m_server.addPage("/slow.html", "Slow page", 400);
    // The toolbar's pages answer late, so that the caption's timer always looks while they load.
    m_server.addPage("/home.html", "Home page", 300);
    m_server.addPage("/search.html", "Search page", 300);
    m_server.addPage("/endless.html", "Endless page", LocalWebServer::Never);
    m_server.addPage("/hangs.html", "Hanging page", 0, "<script>for (;;) {}</script>");

    QVERIFY(m_dir.isValid());
    QFile file(m_dir.filePath("guide.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Elsewhere</title></head><body>Elsewhere</body></html>");
    m_outsidePage = QUrl::fromLocalFile(file.fileName()).toString();
    m_filePage = guideAddress();
    QVERIFY(QFileInfo::exists(QUrl(m_filePage).toLocalFile()));
#ifdef OMBREL_TEST_HOOKS
    qputenv("OMBREL_HELP_ONLINE_AS_ROOT", "1");
#endif

    for (const QByteArray &name : EngineVariables) {
        if (qEnvironmentVariableIsSet(name))
            m_environment.insert(name, qgetenv(name));
    }
}

void HelpBrowserTest::init()
{
#ifndef OMBREL_TEST_HOOKS
    // As root, without the hooks, the window opens no web pages: only what needs none runs.
    static const QStringList WithoutWebPages = {"showingAgainOnlyBringsForward",
                                                "emptyAddressOpensEmptyBrowser",
                                                "jumpWithinPageEndsWorking",
                                                "addressBoxRules",
                                                "environmentIsPutBack",
                                                "programEndsWithTheLastWindow",
                                                "asRootOnlyTheGuide",
                                                "rendererKilledFromOutside"};
    if (geteuid() == 0 && !WithoutWebPages.contains(QTest::currentTestFunction()))
        QSKIP("as root the help window opens no web pages; configure with "
              "-DOMBREL_TEST_HOOKS=ON to test them as root");
#endif
}

bool HelpBrowserTest::inOwnProcess()
{
    if (qEnvironmentVariableIsSet("OMBREL_HELP_TEST_CHILD"))
        return true;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMBREL_HELP_TEST_CHILD", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(QTest::currentTestFunction())});
    [&] {
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }();
    return false;
}

QString HelpBrowserTest::pageText()
{
    QString text;
    bool done = false;
    window()
        ->findChild<QWebEngineView *>("brwWebBrowser")
        ->page()
        ->toPlainText([&](const QString &result) {
            text = result;
            done = true;
        });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return done ? text : QStringLiteral("(no text from the page)");
}

void HelpBrowserTest::cleanup()
{
    if (QPointer<QWidget> open = window()) {
        open->close();
        QTRY_VERIFY(open.isNull());
    }
}

QWidget *HelpBrowserTest::window() const
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"frmBrowser")
            return widget;
    }
    return nullptr;
}

QWidget *HelpBrowserTest::show(const QString &address)
{
    showHelpWindow(address);
    return window();
}

void HelpBrowserTest::typeAddress(const QString &address)
{
    QLineEdit *edit = addressBox()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, address);
    QTest::keyClick(edit, Qt::Key_Return);
}

void HelpBrowserTest::opensOnHelpAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("help page (file)") << m_filePage << GuideTitle;
    QTest::newRow("support site (http)") << m_server.address("/slow.html") << "Slow page";
}

void HelpBrowserTest::opensOnHelpAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, title);

    QWidget *opened = show(address);
    QVERIFY(opened);
    QSignalSpy captions(opened, &QWidget::windowTitleChanged);
    QVERIFY(opened->isVisible());
    QVERIFY(opened->isMaximized());
    QCOMPARE(addressBox()->currentText(), address);

    QTRY_COMPARE(opened->windowTitle(), title);
    QVERIFY(!captions.isEmpty());
    QCOMPARE(captions.first().first().toString(), QStringLiteral("Working..."));
    QCOMPARE(location(), address);
    QCOMPARE(addressBox()->count(), 1);
    QCOMPARE(addressBox()->itemText(0), address);
}

void HelpBrowserTest::showingAgainOnlyBringsForward_data()
{
    QTest::addColumn<bool>("minimized");
    QTest::newRow("open") << false;
    QTest::newRow("minimized") << true;
}

// Contents or Support online while the window is loaded: the new address waits for the next load.
void HelpBrowserTest::showingAgainOnlyBringsForward()
{
    QFETCH(bool, minimized);

    QWidget *first = show(m_filePage);
    QTRY_COMPARE(first->windowTitle(), GuideTitle);
    if (minimized) {
        first->showMinimized();
        QTRY_VERIFY(first->isMinimized());
    }
    const int requestsBefore = m_server.requests("/one.html");

    QCOMPARE(show(m_server.address("/one.html")), first);
    QTest::qWait(200);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isMinimized());
    QCOMPARE(first->windowTitle(), GuideTitle);
    QCOMPARE(location(), m_filePage);
    QCOMPARE(m_server.requests("/one.html"), requestsBefore);
}

void HelpBrowserTest::reopeningUsesTheNewAddress()
{
    QPointer<QWidget> first = show(m_filePage);
    QTRY_COMPARE(first->windowTitle(), GuideTitle);
    first->close();
    QTRY_VERIFY(first.isNull());

    QWidget *second = show(m_server.address("/two.html"));
    QTRY_COMPARE(second->windowTitle(), QStringLiteral("Page two"));
    QCOMPARE(addressBox()->count(), 1);
    QCOMPARE(addressBox()->itemText(0), m_server.address("/two.html"));
}

// The address label before any Help menu item: nothing to open yet.
void HelpBrowserTest::emptyAddressOpensEmptyBrowser()
{
    QWidget *opened = show(QString());
    QTest::qWait(100);
    QCOMPARE(opened->windowTitle(), QStringLiteral("Help"));
    QCOMPARE(addressBox()->currentText(),
             QStringLiteral("https://www.quorvale.example/experiences.htm"));
    QCOMPARE(addressBox()->count(), 0);
    QVERIFY(location().isEmpty());
    QVERIFY(!busy());
}

void HelpBrowserTest::enterInAddressBoxNavigates()
{
    QWidget *opened = show(m_server.address("/one.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    const int requestsBefore = m_server.requests("/slow.html");
    QSignalSpy captions(opened, &QWidget::windowTitleChanged);

    typeAddress(m_server.address("/slow.html"));
    QVERIFY(busy());
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Slow page"));
    QCOMPARE(captions.first().first().toString(), QStringLiteral("Working..."));
    QCOMPARE(m_server.requests("/slow.html"), requestsBefore + 1);
    // The list keeps only the address the window opened with.
    QCOMPARE(addressBox()->count(), 1);
    QCOMPARE(addressBox()->itemText(0), m_server.address("/one.html"));
}

void HelpBrowserTest::backAndForward()
{
    QWidget *opened = show(m_server.address("/one.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    typeAddress(m_server.address("/two.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page two"));

    click("Back");
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    QCOMPARE(location(), m_server.address("/one.html"));
    click("Forward");
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page two"));
    QCOMPARE(location(), m_server.address("/two.html"));
    QCOMPARE(addressBox()->count(), 1);
}

void HelpBrowserTest::pickingTheListEntryNavigates()
{
    QWidget *opened = show(m_server.address("/one.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    typeAddress(m_server.address("/two.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page two"));
    const int requestsBefore = m_server.requests("/one.html");

    addressBox()->showPopup();
    QAbstractItemView *list = addressBox()->view();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(busy());
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    QCOMPARE(m_server.requests("/one.html"), requestsBefore + 1);
    QCOMPARE(addressBox()->count(), 1);
}

void HelpBrowserTest::toolbarButtons_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::newRow("Home") << "Home"
                          << "/home.html";
    QTest::newRow("Search") << "Search"
                            << "/search.html";
    QTest::newRow("Refresh") << "Refresh"
                             << "/slow.html";
}

// Every button but Stop leaves the caption to the timer: "Working..." until the page is there.
void HelpBrowserTest::toolbarButtons()
{
    QFETCH(QString, key);
    QFETCH(QString, path);

    QWidget *opened = show(m_server.address("/slow.html"));
    browser()->setProperty("HomePage", m_server.address("/home.html"));
    browser()->setProperty("SearchPage", m_server.address("/search.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Slow page"));
    const int requestsBefore = m_server.requests(path);
    QSignalSpy captions(opened, &QWidget::windowTitleChanged);

    click(key);
    QCOMPARE(opened->windowTitle(), QStringLiteral("Slow page"));
    QTRY_COMPARE(m_server.requests(path), requestsBefore + 1);
    QTRY_VERIFY(!busy());
    QCOMPARE(location(), m_server.address(path));
    QTRY_VERIFY(!captions.isEmpty() && opened->windowTitle() != u"Working...");
    QCOMPARE(captions.first().first().toString(), QStringLiteral("Working..."));
}

void HelpBrowserTest::stopSetsCaptionAtOnce()
{
    QWidget *opened = show(m_server.address("/one.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    typeAddress(m_server.address("/endless.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Working..."));
    QTRY_COMPARE(m_server.requests("/endless.html"), 1);

    QVERIFY(captionTimerRuns());
    click("Stop");
    QVERIFY(!captionTimerRuns());
    const QString locationName = browser()->property("LocationName").toString();
    QCOMPARE(opened->windowTitle(), locationName);
    QVERIFY(opened->windowTitle() != u"Working...");
    QTest::qWait(100);
    QCOMPARE(opened->windowTitle(), locationName);
    QVERIFY(!busy());
}

// A jump to a part of the page loads nothing: the caption must not stay at "Working...".
void HelpBrowserTest::jumpWithinPageEndsWorking()
{
    QWidget *opened = show(m_filePage);
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);

    typeAddress(m_filePage + "#part");
    QTRY_COMPARE(location(), m_filePage + "#part");
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    QVERIFY(!busy());
}

void HelpBrowserTest::addressBoxRules_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    const QString refused = QStringLiteral("Address not opened");
    QTest::newRow("same address, same part")
        << m_filePage + "#part" << m_filePage + "#part" << GuideTitle;
    QTest::newRow("engine page") << m_filePage << "chrome://crash" << refused;
    QTest::newRow("engine settings") << m_filePage << "chrome://settings" << refused;
    QTest::newRow("source view") << m_filePage << "view-source:" + m_filePage << refused;
    QTest::newRow("script address") << m_filePage << "javascript:void(0)" << refused;
    QTest::newRow("data address") << m_filePage << "data:text/html,<title>x</title>" << refused;
    QTest::newRow("file outside the guide") << m_filePage << m_outsidePage << refused;
    QTest::newRow("unknown scheme") << m_filePage << "ombrel-nowhere:guide" << refused;
}

// The address box opens web pages and the guide's own files (plus the blank page); anything
// else ends in a page that says it was not opened, and never leaves the caption at
// "Working..." with the caption's timer running. An address the engine takes without loading
// a page (the part of the page it shows) leaves the caption as it was.
void HelpBrowserTest::addressBoxRules()
{
    QFETCH(QString, opened);
    QFETCH(QString, typed);
    QFETCH(QString, caption);

    QWidget *window = show(opened);
    QTRY_COMPARE(window->windowTitle(), GuideTitle);
    QTRY_VERIFY(!captionTimerRuns());

    typeAddress(typed);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), caption, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!captionTimerRuns(), 3000);
    QVERIFY(!busy());
    if (caption != GuideTitle) {
        const QString text = pageText();
        QVERIFY2(text.contains(QStringLiteral("does not open ") + typed), qPrintable(text));
        QVERIFY(text.contains(u"Help \u203a Contents"));
    }
    QTest::qWait(200);
    QCOMPARE(window->windowTitle(), caption);
    QVERIFY(!captionTimerRuns());
}

void HelpBrowserTest::pageThatCannotBeReached_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("reason");

    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QTest::newRow("name that does not resolve")
        << "http://ombrel-nowhere.invalid/"
        << "Cannot reach ombrel-nowhere.invalid"
        << "the name ombrel-nowhere.invalid could not be found";
    QTest::newRow("port that refuses")
        << QStringLiteral("http://127.0.0.1:%1/").arg(port) << "Cannot reach 127.0.0.1"
        << "refused the connection";
}

// A page that cannot be loaded gives a page that names the address and says what to do; the
// caption follows that page, "Working..." ends, and the toolbar still works.
void HelpBrowserTest::pageThatCannotBeReached()
{
    QFETCH(QString, address);
    QFETCH(QString, caption);
    QFETCH(QString, reason);

    QWidget *window = show(address);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), caption, 20000);
    QTRY_VERIFY(!captionTimerRuns());
    QVERIFY(!busy());
    const QString text = pageText();
    QVERIFY2(text.contains(address) && text.contains(reason), qPrintable(text));
    QVERIFY(text.contains(u"Check that the computer is connected to the network"));
    QVERIFY(text.contains(u"Help \u203a Contents"));

    typeAddress(m_server.address("/one.html"));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Page one"));
    click("Back");
    QTRY_COMPARE(window->windowTitle(), caption);
    // Refresh on that page tries the address again.
    click("Refresh");
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), caption, 20000);
    QTRY_VERIFY(!captionTimerRuns());
}

// The engine's process that draws the page, killed from outside: the window says so, the
// caption timer stops, and the toolbar still works.
void HelpBrowserTest::rendererKilledFromOutside()
{
    QWidget *window = show(m_filePage);
    QTRY_COMPARE(window->windowTitle(), GuideTitle);
    QWebEnginePage *page = window->findChild<QWebEngineView *>("brwWebBrowser")->page();
    QTRY_VERIFY(page->renderProcessPid() > 0);

    QCOMPARE(::kill(pid_t(page->renderProcessPid()), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(),
                              QStringLiteral("The page stopped unexpectedly"), 10000);
    QTRY_VERIFY(!captionTimerRuns());
    QVERIFY(!busy());
    QVERIFY(pageText().contains(u"ended unexpectedly"));

    click("Refresh");
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), GuideTitle, 10000);
    QTRY_VERIFY(!captionTimerRuns());
}

// A page whose script never ends: the window ends the process that runs it, and says so.
void HelpBrowserTest::rendererThatHangs()
{
    QWidget *window = show(m_server.address("/one.html"));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Page one"));
    browser()->setProperty("HangTimeout", 1500);

    typeAddress(m_server.address("/hangs.html"));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("The page stopped responding"),
                              15000);
    QTRY_VERIFY(!captionTimerRuns());
    QVERIFY(!busy());
    QVERIFY(pageText().contains(u"stopped responding"));

    typeAddress(m_server.address("/one.html"));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Page one"), 10000);
}

// As root the engine runs without its sandbox: the window shows the guide, and says why it
// opens no web page, whether asked by the Help menu, the address box or a toolbar button.
void HelpBrowserTest::asRootOnlyTheGuide()
{
    if (geteuid() != 0)
        QSKIP("not running as root");
    const QByteArray lifted = qgetenv("OMBREL_HELP_ONLINE_AS_ROOT");
    qunsetenv("OMBREL_HELP_ONLINE_AS_ROOT");
    auto restore = qScopeGuard([&] {
        if (!lifted.isNull())
            qputenv("OMBREL_HELP_ONLINE_AS_ROOT", lifted);
    });
    const QString refused = QStringLiteral("Online pages are off for root");
    const int onePageRequests = m_server.requests("/one.html");
    const int homePageRequests = m_server.requests("/home.html");

    QWidget *window = show(m_server.address("/one.html"));
    QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), refused, 10000);
    QTRY_VERIFY(!captionTimerRuns());
    QVERIFY(pageText().contains(u"running as the root user"));
    QCOMPARE(m_server.requests("/one.html"), onePageRequests);

    typeAddress(m_filePage);
    QTRY_COMPARE(window->windowTitle(), GuideTitle);
    browser()->setProperty("HomePage", m_server.address("/home.html"));
    click("Home");
    QTRY_COMPARE(window->windowTitle(), refused);
    QTRY_VERIFY(!captionTimerRuns());
    QCOMPARE(m_server.requests("/home.html"), homePageRequests);
}

void HelpBrowserTest::layout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("ordinary") << QSize(600, 400);
    QTest::newRow("narrower than the margins") << QSize(5, 300);
    QTest::newRow("lower than the bars") << QSize(300, 50);
    QTest::newRow("tiny") << QSize(10, 10);
}

// The address box and the browser keep 50 twips (3 px) free at either side and the browser
// 100 twips at the bottom; a window smaller than that leaves them empty and keeps working.
void HelpBrowserTest::layout()
{
    QFETCH(QSize, size);

    QWidget *opened = show(m_server.address("/one.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    opened->showNormal();
    opened->resize(size);
    QTRY_COMPARE(opened->size(), size);

    auto *view = qobject_cast<QWidget *>(browser());
    const int expectedWidth = qMax(0, (size.width() * 15 - 100 + 7) / 15);
    const int expectedHeight = qMax(0, (size.height() * 15 - 1315 + 7) / 15);
    QCOMPARE(view->geometry(), QRect(3, 81, expectedWidth, expectedHeight));
    QCOMPARE(addressBox()->geometry().topLeft(), QPoint(3, 22));
    QCOMPARE(addressBox()->width(), expectedWidth);
    QCOMPARE(opened->findChild<QToolBar *>("tbToolBar")->width(), size.width());

    opened->showMinimized();
    typeAddress(m_server.address("/two.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page two"));
}

// The engine reads its switches from the environment when it starts; once it has, the
// environment is as it was, so that programs started from the window do not inherit them.
void HelpBrowserTest::environmentIsPutBack()
{
    QWidget *opened = show(m_filePage);
    QTRY_COMPARE(opened->windowTitle(), GuideTitle);
    for (const QByteArray &name : EngineVariables) {
        QCOMPARE(qEnvironmentVariableIsSet(name), m_environment.contains(name));
        QCOMPARE(qgetenv(name), m_environment.value(name));
    }
}

// The help window is a window of its own: closing another window of its program leaves it open
// and the program running, until it is closed too. It ends the application, so it runs in a
// process of its own.
void HelpBrowserTest::programEndsWithTheLastWindow()
{
    if (!inOwnProcess())
        return;
    QWidget mainWindow;
    mainWindow.show();
    QPointer<QWidget> help = show(m_filePage);
    bool helpOpenWithoutMainWindow = false;
    QTimer::singleShot(100, &mainWindow, &QWidget::close);
    QTimer::singleShot(600, this, [&] {
        helpOpenWithoutMainWindow = help && help->isVisible();
        if (help)
            help->close();
    });
    QTimer watchdog;
    watchdog.callOnTimeout(qApp, &QCoreApplication::quit);
    watchdog.start(10000);

    QElapsedTimer clock;
    clock.start();
    QApplication::exec();
    QVERIFY(helpOpenWithoutMainWindow);
    QVERIFY(watchdog.isActive());
    QVERIFY(clock.elapsed() >= 600);
}

QTEST_MAIN(HelpBrowserTest)
#include "test_helpbrowser.moc"
