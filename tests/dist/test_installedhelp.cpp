#include <QtTest>

#include "ExtractedPackage.h"
#include "ProgramProcess.h"

// The program as the package installs it finds the guide installed with it: Help, Contents
// opens the help window on the packaged page, not on one in the build tree.
class InstalledHelpTest : public QObject
{
    Q_OBJECT

private slots:
    void contentsOpensThePackagedGuide();
};

void InstalledHelpTest::contentsOpensThePackagedGuide()
{
    ExtractedPackage package;
    QString problem;
    QVERIFY2(package.extract(&problem), qPrintable(problem));

    ProgramProcess program;
    program.process().setProgram(package.path(QStringLiteral("/usr/bin/ombrel")));
    QVERIFY(program.start(QStringLiteral("/nonexistent/ombrel-com1")));
    QCOMPARE(program.ask(QStringLiteral("menu Form1.Contents")), QStringLiteral("ok"));

    // The help window loads its module first; a message box says so when it cannot.
    QString address;
    QDeadlineTimer deadline(20000);
    for (;;) {
        address = program.text(QStringLiteral("frmBrowser.cboAddress"));
        if (!address.isEmpty() && !address.startsWith(u"error"))
            break;
        const QString message = program.modalText();
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY2(!deadline.hasExpired(), qPrintable(address));
        QTest::qWait(50);
    }

    const QUrl page(address);
    QVERIFY2(page.isLocalFile(), qPrintable(address));
    const QFileInfo shown(page.toLocalFile());
    QVERIFY2(shown.isFile(), qPrintable(address));
    QCOMPARE(shown.canonicalFilePath(),
             QFileInfo(package.path(QStringLiteral("/usr/share/ombrel/help/index.html")))
                 .canonicalFilePath());
    QVERIFY(program.quit(20000));
}

QTEST_GUILESS_MAIN(InstalledHelpTest)
#include "test_installedhelp.moc"
