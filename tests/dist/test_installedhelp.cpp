#include <QtTest>

#include <QProcess>
#include <QRegularExpression>

#include "ExtractedPackage.h"

// The program as the package installs it finds the guide installed with it: Help, Contents
// opens the help window on the packaged page, not on one in the build tree.
//
// The packaged program has no remote control for tests, so it is driven as a user drives it, on
// the X server this test runs under (xvfb-run): a key dismisses the splash, Alt+H then C picks
// Help, Contents. The packaged guide gets a title of its own first, so a help window with that
// caption can only be showing the packaged page.
class InstalledHelpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contentsOpensThePackagedGuide();
};

namespace {

// The first window whose name matches the pattern, waiting up to timeoutMs; empty when none.
QString waitForWindow(const QString &namePattern, int timeoutMs, const QProcess &program)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        QString output;
        if (runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), namePattern},
                    &output) == 0) {
            const QString id = output.section(u'\n', 0, 0).trimmed();
            if (!id.isEmpty())
                return id;
        }
        QTest::qWait(200);
    }
    return QString();
}

bool xdotool(const QStringList &arguments)
{
    QString output;
    return runTool(QStringLiteral("xdotool"), arguments, &output) == 0;
}

} // namespace

void InstalledHelpTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server: CTest runs this test under xvfb-run");
    QString output;
    if (runTool(QStringLiteral("xdotool"), {QStringLiteral("version")}, &output) != 0)
        QSKIP("needs xdotool");
}

void InstalledHelpTest::contentsOpensThePackagedGuide()
{
    ExtractedPackage package;
    QString problem;
    QVERIFY2(package.extract(&problem), qPrintable(problem));

    // A title only the packaged copy of the guide has.
    const QString title =
        QStringLiteral("Packaged guide %1").arg(QCoreApplication::applicationPid());
    QFile guide(package.path(QStringLiteral("/usr/share/ombrel/help/index.html")));
    QVERIFY(guide.open(QIODevice::ReadOnly));
    QString page = QString::fromUtf8(guide.readAll());
    guide.close();
    static const QRegularExpression titleElement(QStringLiteral("<title>[^<]*</title>"));
    QVERIFY(page.contains(titleElement));
    page.replace(titleElement, QStringLiteral("<title>%1</title>").arg(title));
    QVERIFY(guide.open(QIODevice::WriteOnly | QIODevice::Truncate));
    guide.write(page.toUtf8());
    guide.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("OMBREL_COM1"), QStringLiteral("/nonexistent/ombrel-com1"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(package.path(QStringLiteral("/usr/bin/ombrel")), {});
    QVERIFY(program.waitForStarted());
    auto end = qScopeGuard([&program] {
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished();
        }
    });

    const QString splash = waitForWindow(QStringLiteral("^ombrel$"), 30000, program);
    QVERIFY2(!splash.isEmpty(), "no splash window");
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), splash,
                     QStringLiteral("key"), QStringLiteral("space")}));
    const QString main =
        waitForWindow(QStringLiteral("^Kovanstrel 95\\+ Tarrowin Config$"), 15000, program);
    QVERIFY2(!main.isEmpty(), "no main window");
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main,
                     QStringLiteral("key"), QStringLiteral("alt+h")}));
    QTest::qWait(500);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("c")}));

    const QString help = waitForWindow(
        QStringLiteral("^%1$").arg(QRegularExpression::escape(title)), 60000, program);
    QVERIFY2(!help.isEmpty(), "no help window showing the packaged guide");
}

QTEST_GUILESS_MAIN(InstalledHelpTest)
#include "test_installedhelp.moc"
