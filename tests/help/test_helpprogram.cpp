#include <QtTest>

#include <QLocalSocket>
#include <QProcess>

#include <unistd.h>

// The real program: Help, Contents opens the guide shipped beside it, with no network, and the
// web engine is loaded only then, not at start-up.
class HelpProgramTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contentsOpensTheShippedGuide();
    void supportOnlineAsRootSaysWhy();

private:
    QString ask(const QString &line);
    bool engineLoaded() const;
    QStringList openGlLibraries() const;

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

bool HelpProgramTest::engineLoaded() const
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_program.processId()));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The help window draws in software: no OpenGL driver (on a display without a GPU, Mesa's
// software renderer and the LLVM it brings) may come into the program with it.
QStringList HelpProgramTest::openGlLibraries() const
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_program.processId()));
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

void HelpProgramTest::contentsOpensTheShippedGuide()
{
    QVERIFY(!engineLoaded());

    QCOMPARE(ask("menu Form1.Contents"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(ask("text frmBrowser"),
                              QStringLiteral("Tarrowin Config – User's guide"), 20000);
    QVERIFY(engineLoaded());
    QCOMPARE(openGlLibraries(), QStringList());

    // Support online while the guide is open only brings the window forward.
    QCOMPARE(ask("menu Form1.Supportonline"), QStringLiteral("ok"));
    QTest::qWait(300);
    QCOMPARE(ask("text frmBrowser"), QStringLiteral("Tarrowin Config – User's guide"));

    QCOMPARE(ask("quit"), QStringLiteral("ok"));
    QVERIFY(m_program.waitForFinished(20000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(m_program.readAllStandardError());
    QCOMPARE(errors.count("without Chromium's sandbox"), geteuid() == 0 ? 1 : 0);
}

// As root the web engine has no sandbox: the window opens no web page and says why.
void HelpProgramTest::supportOnlineAsRootSaysWhy()
{
    if (geteuid() != 0)
        QSKIP("not running as root");
    QCOMPARE(ask("menu Form1.Supportonline"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(ask("text frmBrowser"),
                              QStringLiteral("Online pages are off for root"), 20000);
}

QTEST_GUILESS_MAIN(HelpProgramTest)
#include "test_helpprogram.moc"
