#include <QtTest>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include "help/HelpLauncher.h"

// The launcher that starts the help window's own program and talks to it, against a stand-in
// for that program which writes down how it was started and what it was told
// (FakeHelpProgram.cpp).
class HelpLauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsOnTheAddress_data();
    void startsOnTheAddress();
    void showingAgainOnlyBringsForward();
    void endedHelpStartsAfresh_data();
    void endedHelpStartsAfresh();
    void missingProgramIsReported();
    void programStaysUntilHelpCloses();
    void helpEndsWithTheProgram();

private:
    void show(const QString &address)
    {
        showHelpBrowser(address, {QStringLiteral(OMBREL_FAKE_HELP_PROGRAM)});
    }
    QStringList log() const;
    // The process ids of the stand-ins started so far, oldest first.
    QList<qint64> started() const;
    bool waitForStart(int count);
    static bool isGone(qint64 pid)
    {
        return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
    }
    // Runs this test function in a process of its own, for what ends the application.
    bool inOwnProcess();

    QTemporaryDir m_dir;
    QString m_log;
};

void HelpLauncherTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_log = m_dir.filePath(QStringLiteral("help.log"));
    if (!qEnvironmentVariableIsSet("OMBREL_HELP_TEST_CHILD"))
        qputenv("OMBREL_FAKE_HELP_LOG", m_log.toLocal8Bit());
}

void HelpLauncherTest::init()
{
    if (!qEnvironmentVariableIsSet("OMBREL_HELP_TEST_CHILD"))
        QFile::remove(m_log);
}

// Every stand-in ends, and the launcher has seen it end, before the next test.
void HelpLauncherTest::cleanup()
{
    // A test's own process leaves its stand-in to end with it.
    if (qEnvironmentVariableIsSet("OMBREL_HELP_TEST_CHILD"))
        return;
    for (qint64 pid : started()) {
        ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY(isGone(pid));
    }
}

QStringList HelpLauncherTest::log() const
{
    QFile file(qEnvironmentVariable("OMBREL_FAKE_HELP_LOG"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QList<qint64> HelpLauncherTest::started() const
{
    QList<qint64> pids;
    for (const QString &line : log()) {
        if (line.startsWith(u"started "))
            pids << line.section(u' ', 1, 1).toLongLong();
    }
    return pids;
}

bool HelpLauncherTest::waitForStart(int count)
{
    QDeadlineTimer deadline(5000);
    while (started().size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return started().size() == count;
}

bool HelpLauncherTest::inOwnProcess()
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
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }();
    return false;
}

void HelpLauncherTest::startsOnTheAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("startedWith");
    QTest::newRow("the guide") << "file:///usr/share/ombrel/help/index.html"
                               << "--stdin-commands -- file:///usr/share/ombrel/help/index.html";
    QTest::newRow("an address like an option") << "--version"
                                               << "--stdin-commands -- --version";
    QTest::newRow("no address yet") << QString() << "--stdin-commands";
}

void HelpLauncherTest::startsOnTheAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, startedWith);

    show(address);
    QVERIFY(waitForStart(1));
    QCOMPARE(log().first().section(u' ', 2), startedWith);
}

// Shown again while it is open, the window is brought forward and given no new address.
void HelpLauncherTest::showingAgainOnlyBringsForward()
{
    show(QStringLiteral("https://www.quorvale.example/"));
    QVERIFY(waitForStart(1));
    show(QStringLiteral("file:///elsewhere.html"));
    show(QString());
    QTRY_COMPARE(log().mid(1), QStringList({"raise", "raise"}));
    QTest::qWait(100);
    QCOMPARE(started().size(), 1);
}

void HelpLauncherTest::endedHelpStartsAfresh_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("killed") << int(SIGKILL);
    QTest::newRow("crashed") << int(SIGSEGV);
    QTest::newRow("ended") << int(SIGTERM);
    // Still ending, after it said its window closed.
    QTest::newRow("window closed") << int(SIGUSR1);
}

// However the help program ended, or while it ends after its window closed, the next showing
// starts it afresh, on the new address.
void HelpLauncherTest::endedHelpStartsAfresh()
{
    QFETCH(int, signal);

    show(QStringLiteral("file:///first.html"));
    QVERIFY(waitForStart(1));
    const qint64 first = started().first();
    QCOMPARE(::kill(pid_t(first), signal), 0);
    if (signal == SIGUSR1) {
        QTRY_VERIFY(log().contains(u"said closed"));
        QTest::qWait(200); // for the launcher to read it
        QVERIFY(!isGone(first));
    } else {
        QTRY_VERIFY(isGone(first));
    }

    show(QStringLiteral("file:///second.html"));
    QVERIFY(waitForStart(2));
    QVERIFY(log().last().endsWith(u"-- file:///second.html"));
    QVERIFY(!log().contains(u"raise"));
    show(QString());
    QTRY_COMPARE(log().last(), QStringLiteral("raise"));
}

void HelpLauncherTest::missingProgramIsReported()
{
    QString title;
    QString text;
    QString details;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        details = box->informativeText();
        box->accept();
    });
    const QString nowhere = m_dir.filePath(QStringLiteral("nowhere/ombrel-help"));
    showHelpBrowser(QStringLiteral("file:///guide.html"), {nowhere});

    QCOMPARE(title, QStringLiteral("ombrel"));
    QVERIFY2(text.contains("ombrel-help"), qPrintable(text));
    QVERIFY2(details.contains(nowhere), qPrintable(details));
    QVERIFY(started().isEmpty());
}

// The main window closed while Help is open: the program goes on, with the help window open,
// until that closes too; then it ends by itself.
void HelpLauncherTest::programStaysUntilHelpCloses()
{
    if (!inOwnProcess())
        return;
    QWidget mainWindow;
    mainWindow.show();
    show(QStringLiteral("file:///guide.html"));
    QVERIFY(waitForStart(1));
    const qint64 help = started().first();
    bool runningWithoutMainWindow = false;
    QTimer::singleShot(100, &mainWindow, &QWidget::close);
    QTimer::singleShot(600, this, [&] {
        runningWithoutMainWindow = !mainWindow.isVisible() && !isGone(help);
        ::kill(pid_t(help), SIGTERM); // as its window closing ends it
    });
    QTimer watchdog;
    watchdog.callOnTimeout(qApp, &QCoreApplication::quit);
    watchdog.start(10000);

    QElapsedTimer clock;
    clock.start();
    QApplication::exec();
    QVERIFY(runningWithoutMainWindow);
    QVERIFY(watchdog.isActive());
    QVERIFY(clock.elapsed() >= 600);
}

// A program that ends while Help is open (its session ends, say) takes the help window with it:
// the help program's input ends.
void HelpLauncherTest::helpEndsWithTheProgram()
{
    if (qEnvironmentVariableIsSet("OMBREL_HELP_TEST_CHILD")) {
        show(QStringLiteral("file:///guide.html"));
        QVERIFY(waitForStart(1));
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
        QApplication::exec();
        return; // the help program's input closes with the application, after this function
    }
    QVERIFY(inOwnProcess() == false);
    QVERIFY(waitForStart(1));
    QCOMPARE(log().last(), QStringLiteral("ended"));
    QVERIFY(isGone(started().first()));
}

QTEST_MAIN(HelpLauncherTest)
#include "test_helplauncher.moc"
