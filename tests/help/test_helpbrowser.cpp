#include <QtTest>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>

#include "help/HelpLauncher.h"
#include "LocalWebServer.h"

// The help window, loaded from its module as the program loads it, against pages from a local
// web server and a local file.
// The address the Help menu hands to the help window, as the main window keeps it.
static QString HelpAddress;

class HelpBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void missingModuleIsReported();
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
    void navigationThatLoadsNothingEndsWorking_data();
    void navigationThatLoadsNothingEndsWorking();
    void layout_data();
    void layout();
    void environmentIsPutBack();
    void programEndsWithTheLastWindow();

private:
    // Sets HelpAddress as the Help menu does and shows the window from the built module.
    QWidget *show(const QString &address);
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
    QString m_filePage;
    // The variables the help window sets for the engine, as the test's environment had them.
    QHash<QByteArray, QByteArray> m_environment;
};

static const QByteArray EngineVariables[] = {"QTWEBENGINE_CHROMIUM_FLAGS", "QT_XCB_GL_INTEGRATION"};

void HelpBrowserTest::initTestCase()
{
    m_server.addPage("/one.html", "Page one");
    m_server.addPage("/two.html", "Page two");
    m_server.addPage("/slow.html", "Slow page", 400);
    m_server.addPage("/home.html", "Home page");
    m_server.addPage("/search.html", "Search page");
    m_server.addPage("/endless.html", "Endless page", LocalWebServer::Never);

    QVERIFY(m_dir.isValid());
    QFile file(m_dir.filePath("guide.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Local guide</title></head><body>Guide</body></html>");
    m_filePage = QUrl::fromLocalFile(file.fileName()).toString();

    for (const QByteArray &name : EngineVariables) {
        if (qEnvironmentVariableIsSet(name))
            m_environment.insert(name, qgetenv(name));
    }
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
    HelpAddress = address;
    showHelpBrowser(HelpAddress, {QStringLiteral(OMBREL_HELP_MODULE)});
    return window();
}

void HelpBrowserTest::typeAddress(const QString &address)
{
    QLineEdit *edit = addressBox()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, address);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Runs first, while the module has not been loaded.
void HelpBrowserTest::missingModuleIsReported()
{
    QString title;
    QString text;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    HelpAddress = m_filePage;
    showHelpBrowser(HelpAddress, {m_dir.filePath("nowhere/ombrel-help")});

    QCOMPARE(title, QStringLiteral("ombrel"));
    QVERIFY2(text.contains("ombrel-help"), qPrintable(text));
    QVERIFY(!window());
}

void HelpBrowserTest::opensOnHelpAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("help page (file)") << m_filePage << "Local guide";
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
    QTRY_COMPARE(first->windowTitle(), QStringLiteral("Local guide"));
    if (minimized) {
        first->showMinimized();
        QTRY_VERIFY(first->isMinimized());
    }
    const int requestsBefore = m_server.requests("/one.html");

    QCOMPARE(show(m_server.address("/one.html")), first);
    QTest::qWait(200);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isMinimized());
    QCOMPARE(first->windowTitle(), QStringLiteral("Local guide"));
    QCOMPARE(location(), m_filePage);
    QCOMPARE(m_server.requests("/one.html"), requestsBefore);
    QCOMPARE(HelpAddress, m_server.address("/one.html"));
}

void HelpBrowserTest::reopeningUsesTheNewAddress()
{
    QPointer<QWidget> first = show(m_filePage);
    QTRY_COMPARE(first->windowTitle(), QStringLiteral("Local guide"));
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
                             << "/one.html";
}

// Every button but Stop leaves the caption to the timer: "Working..." until the page is there.
void HelpBrowserTest::toolbarButtons()
{
    QFETCH(QString, key);
    QFETCH(QString, path);

    QWidget *opened = show(m_server.address("/one.html"));
    browser()->setProperty("HomePage", m_server.address("/home.html"));
    browser()->setProperty("SearchPage", m_server.address("/search.html"));
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Page one"));
    const int requestsBefore = m_server.requests(path);
    QSignalSpy captions(opened, &QWidget::windowTitleChanged);

    click(key);
    QCOMPARE(opened->windowTitle(), QStringLiteral("Page one"));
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

    click("Stop");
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
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Local guide"));

    typeAddress(m_filePage + "#part");
    QTRY_COMPARE(location(), m_filePage + "#part");
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Local guide"));
    QVERIFY(!busy());
}

void HelpBrowserTest::navigationThatLoadsNothingEndsWorking_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("typed");
    QTest::newRow("script address") << m_filePage << "javascript:void(0)";
    QTest::newRow("same address, same part") << m_filePage + "#part" << m_filePage + "#part";
    QTest::newRow("unknown scheme") << m_filePage << "ombrel-nowhere:guide";
}

// An address the engine takes without loading a page (it runs a script, stays on the part of the
// page it shows, or has nothing that opens the scheme) must not leave the caption at
// "Working..." with the caption's timer running.
void HelpBrowserTest::navigationThatLoadsNothingEndsWorking()
{
    QFETCH(QString, opened);
    QFETCH(QString, typed);

    QWidget *window = show(opened);
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Local guide"));
    QTRY_VERIFY(!captionTimerRuns());

    typeAddress(typed);
    QTRY_VERIFY_WITH_TIMEOUT(!captionTimerRuns(), 3000);
    QCOMPARE(window->windowTitle(), QStringLiteral("Local guide"));
    QVERIFY(!busy());
    QTest::qWait(200);
    QCOMPARE(window->windowTitle(), QStringLiteral("Local guide"));
    QVERIFY(!captionTimerRuns());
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
    QTRY_COMPARE(opened->windowTitle(), QStringLiteral("Local guide"));
    for (const QByteArray &name : EngineVariables) {
        QCOMPARE(qEnvironmentVariableIsSet(name), m_environment.contains(name));
        QCOMPARE(qgetenv(name), m_environment.value(name));
    }
}

// The help window is a window of its own: closing the main window leaves it open and the
// program running, until it is closed too. Runs the application's event loop, so it comes last.
void HelpBrowserTest::programEndsWithTheLastWindow()
{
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
