#include <QtTest>

#include <QLocalSocket>
#include <QProcess>

#include <unistd.h>

#include "support/HelpProcessId.h"

// The real program: Help, Contents opens the guide shipped beside it, with no network, in the
// help window's own program; the web engine never comes into the program itself. The help
// window is driven through the program's remote control, which passes on what is about it.
namespace {

const QString GuideTitle = QStringLiteral("Tarrowin Config \u2013 User's guide");

} // namespace

class HelpProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contentsOpensTheShippedGuide();
    void contentsWhileOpenOnlyBringsForward();
    void afterClosingSupportOnlineOpensTheSupportSite();
    void mainWindowClosedLeavesHelpOpen();
    void helpEndsWhenTheProgramHasGone();
    void supportOnlineAsRootSaysWhy();

private:
    QString ask(const QString &line);
    // The help window's program, started by this run of the program; 0 when there is none.
    qint64 helpProcess() const;
    static bool engineLoaded(qint64 pid);
    static QStringList openGlLibraries(qint64 pid);
    bool openGuide();

    QProcess m_program;
    QLocalSocket m_hook;
};

void HelpProgramTest::init()
{
    const QString hookName =
        QStringLiteral("ombrel-help-test-%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMBREL_TEST_HOOK", hookName);
    environment.insert("OMBREL_COM1", "/nonexistent/ombrel-com1");
    environment.remove("OMBREL_HELP_ONLINE_AS_ROOT");
    m_program.setProcessEnvironment(environment);
    m_program.start(QStringLiteral(OMBREL_PROGRAM), {});
    QVERIFY(m_program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT((m_hook.connectToServer(hookName), m_hook.waitForConnected(100)),
                             10000);
    QTRY_VERIFY(ask("windows").contains("frmSplash"));
}

void HelpProgramTest::cleanup()
{
    if (m_hook.state() == QLocalSocket::ConnectedState)
        ask("quit");
    m_hook.abort();
    if (!m_program.waitForFinished(20000))
        m_program.kill();
}

QString HelpProgramTest::ask(const QString &line)
{
    m_hook.write(line.toUtf8() + '\n');
    while (!m_hook.canReadLine()) {
        if (!m_hook.waitForReadyRead(10000))
            return QStringLiteral("error: no answer");
    }
    return QString::fromUtf8(m_hook.readLine()).trimmed();
}

qint64 HelpProgramTest::helpProcess() const
{
    return helpProcessOf(m_program.processId());
}

bool HelpProgramTest::engineLoaded(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The help window draws in software: no OpenGL driver (on a display without a GPU, Mesa's
// software renderer and the LLVM it brings) may come into either program with it.
QStringList HelpProgramTest::openGlLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps)")};
    const QByteArray mapped = maps.readAll();
    QStringList found;
    for (const char *library : {"libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM", "libgallium"}) {
        if (mapped.contains(library))
            found << QString::fromLatin1(library);
    }
    return found;
}

bool HelpProgramTest::openGuide()
{
    if (ask("menu Form1.Contents") != u"ok")
        return false;
    QDeadlineTimer deadline(20000);
    while (ask("text frmBrowser") != GuideTitle) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

void HelpProgramTest::contentsOpensTheShippedGuide()
{
    const qint64 program = m_program.processId();
    QVERIFY(!engineLoaded(program));

    QVERIFY(openGuide());
    const qint64 help = helpProcess();
    QVERIFY(help > 0);
    QVERIFY(engineLoaded(help));
    QVERIFY(!engineLoaded(program));
    QCOMPARE(openGlLibraries(help), QStringList());
    QCOMPARE(openGlLibraries(program), QStringList());

    // Support online while the guide is open only brings the window forward.
    QCOMPARE(ask("menu Form1.Supportonline"), QStringLiteral("ok"));
    QTest::qWait(300);
    QCOMPARE(ask("text frmBrowser"), GuideTitle);

    // Closed, the help window takes the engine with it.
    QCOMPARE(ask("close frmBrowser"), QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(help), 10000);
    QVERIFY(!engineLoaded(program));

    QCOMPARE(ask("quit"), QStringLiteral("ok"));
    QVERIFY(m_program.waitForFinished(20000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(m_program.readAllStandardError());
    QCOMPARE(errors.count("without Chromium's sandbox"), geteuid() == 0 ? 1 : 0);
}

// Contents or Support online while the window is open bring it forward: the same window in the
// same process, on the same page, with the same list.
void HelpProgramTest::contentsWhileOpenOnlyBringsForward()
{
    QVERIFY(openGuide());
    const qint64 help = helpProcess();
    const QString items = ask("items frmBrowser.cboAddress");
    QVERIFY(items.startsWith(u"file://"));

    for (const char *item : {"menu Form1.Contents", "menu Form1.Supportonline"}) {
        QCOMPARE(ask(QLatin1String(item)), QStringLiteral("ok"));
        QTest::qWait(300);
        QCOMPARE(helpProcess(), help);
        QCOMPARE(ask("text frmBrowser"), GuideTitle);
        QCOMPARE(ask("text frmBrowser.cboAddress"), items);
        QCOMPARE(ask("items frmBrowser.cboAddress"), items);
    }
    QVERIFY(ask("windows").split(u' ').contains(u"frmBrowser"));
}

// Closed, the window opens afresh on the address the menu item sets.
void HelpProgramTest::afterClosingSupportOnlineOpensTheSupportSite()
{
    QVERIFY(openGuide());
    const qint64 first = helpProcess();
    QCOMPARE(ask("close frmBrowser"), QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(processGone(first), 10000);
    QVERIFY(ask("text frmBrowser").startsWith(u"error"));

    QCOMPARE(ask("menu Form1.Supportonline"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(ask("items frmBrowser.cboAddress"),
                              QStringLiteral("https://www.quorvale.example/"), 20000);
    QCOMPARE(ask("text frmBrowser.cboAddress"), QStringLiteral("https://www.quorvale.example/"));
    const qint64 second = helpProcess();
    QVERIFY(second > 0 && second != first);
    // No network here, and no web pages as root: either way the window says so.
    QTRY_VERIFY_WITH_TIMEOUT(
        ask("text frmBrowser") != u"Working..." && ask("text frmBrowser") != u"Help", 20000);
}

// The main window closed while Help is open: the help window stays open and working, and the
// program runs on until it is closed too; then the program ends by itself.
void HelpProgramTest::mainWindowClosedLeavesHelpOpen()
{
    QVERIFY(ask("splash") == u"ok");
    QTRY_COMPARE(ask("windows"), QStringLiteral("Form1"));
    QVERIFY(openGuide());
    QCOMPARE(ask("close Form1"), QStringLiteral("ok"));
    QTRY_COMPARE(ask("windows"), QStringLiteral("frmBrowser"));
    QTest::qWait(500);
    QCOMPARE(m_program.state(), QProcess::Running);
    QCOMPARE(ask("text frmBrowser"), GuideTitle);
    QCOMPARE(ask("menu frmBrowser.Refresh"), QStringLiteral("ok"));
    QTest::qWait(100);
    QTRY_COMPARE_WITH_TIMEOUT(ask("text frmBrowser"), GuideTitle, 10000);

    QCOMPARE(ask("close frmBrowser"), QStringLiteral("ok"));
    QVERIFY(m_program.waitForFinished(20000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

// The program killed while Help is open: the help window's program closes its window and ends,
// its input from the program having ended.
void HelpProgramTest::helpEndsWhenTheProgramHasGone()
{
    QVERIFY(openGuide());
    const qint64 help = helpProcess();
    QVERIFY(help > 0);
    m_hook.abort();
    m_program.kill();
    QVERIFY(m_program.waitForFinished(5000));
    // Its parent gone, the help program is no longer a child of the test's: poll /proc.
    QTRY_VERIFY_WITH_TIMEOUT(
        [help] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(help));
            // Gone, or a zombie waiting for whoever adopted it.
            return !stat.open(QIODevice::ReadOnly) || QString::fromLocal8Bit(stat.readAll())
                                                          .section(u')', -1)
                                                          .trimmed()
                                                          .startsWith(u'Z');
        }(),
        10000);
}

// As root the web engine has no sandbox: the window opens no web page and says why.
void HelpProgramTest::supportOnlineAsRootSaysWhy()
{
    if (geteuid() != 0)
        QSKIP("not running as root");
    QCOMPARE(ask("menu Form1.Supportonline"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(ask("text frmBrowser"),
                              QStringLiteral("Online pages are off for root"), 20000);
    QVERIFY(!engineLoaded(m_program.processId()));
}

QTEST_GUILESS_MAIN(HelpProgramTest)
#include "test_helpprogram.moc"
