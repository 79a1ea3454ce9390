// The history file's whole-line append with two programs appending at once, as two ombrel-cli
// finishing together do. The test runs two copies of itself as the writers:
//   test_historyfile --append FILE TAG COUNT LENGTH GO
// waits for the file GO to exist, then appends COUNT lines "TAG n xxx...\n" of LENGTH bytes.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <map>
#include <memory>
#include <vector>

#include "HistoryFile.h"

namespace {

// The length counts the line break: tag "first", number 7 and length 80 give 8 bytes of "first 7
// ", 71 of fill and the break. The writers build their lines here and the check rebuilds them
// here, so both sides change together.
QByteArray lineOf(const QByteArray &tag, int number, int length)
{
    QByteArray line = tag + ' ' + QByteArray::number(number) + ' ';
    // A length too small for tag and number gives no fill, and the line comes out longer than
    // asked.
    line += QByteArray(qMax(0, length - 1 - int(line.size())), 'x');
    return line + '\n';
}

int append(const QStringList &arguments)
{
    // Program name, "--append" and five values make seven. The exit code tells the cases apart: 2
    // for a wrong call, 1 for a failed append, 0 when all lines went in.
    if (arguments.size() != 7)
        return 2;
    const QString file = arguments[2];
    const QByteArray tag = arguments[3].toLatin1();
    const int count = arguments[4].toInt();
    const int length = arguments[5].toInt();
    const QString go = arguments[6];
    // The test creates the go file only after reading this line from both writers, so a slow
    // process start does not let one finish before the other begins.
    QTextStream(stdout) << "ready" << Qt::endl;
    while (!QFile::exists(go))
        QThread::msleep(1);
    for (int number = 0; number < count; ++number) {
        QString error;
        if (!History::appendWholeLine(file, lineOf(tag, number, length), &error)) {
            QTextStream(stderr) << "line " << number << ": " << error << Qt::endl;
            return 1;
        }
    }
    return 0;
}

} // namespace

class TestHistoryFile : public QObject
{
    Q_OBJECT

private slots:
    void twoWritersAtOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("length");
        QTest::newRow("500 short lines each") << 500 << 80;
        // 200 lines of 5000 bytes come to 1,000,000 bytes from each writer, with every line larger
        // than a 4096-byte page.
        QTest::newRow("200 lines longer than a page each") << 200 << 5000;
    }

    // Every line of both is there once, whole, each on a line of its own.
    void twoWritersAtOnce()
    {
        QFETCH(int, count);
        QFETCH(int, length);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("history.jsonl"));
        const QString go = folder.filePath(QStringLiteral("go"));

        // A tag must hold no space, because the check below splits each line at spaces and expects
        // three fields.
        const QStringList tags = {QStringLiteral("first"), QStringLiteral("second")};
        // Declared after the folder and so destroyed before it: when a check fails and returns
        // early, QProcess kills a writer still waiting for the go file before the folder is
        // removed.
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const QString &tag : tags) {
            auto writer = std::make_unique<QProcess>();
            // Errors of a writer go straight to the test's own error output, which leaves its
            // standard output to carry just the "ready" line.
            writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--append"), file, tag, QString::number(count),
                           QString::number(length), go});
            QVERIFY2(writer->waitForStarted(30000), qPrintable(writer->errorString()));
            writers.push_back(std::move(writer));
        }
        for (const auto &writer : writers) {
            const QDeadlineTimer ready(30000);
            while (!writer->canReadLine() && !ready.hasExpired())
                writer->waitForReadyRead(100);
            QVERIFY2(writer->canReadLine(), "a writer did not start");
        }
        // An empty file is enough, since the writers look only for its existence.
        QFile start(go);
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.close();
        for (const auto &writer : writers) {
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitCode(), 0);
        }

        QFile history(file);
        QVERIFY(history.open(QIODevice::ReadOnly));
        const QByteArray text = history.readAll();
        // Checked before the split: chopped(1) takes off this last break, which would otherwise
        // yield an empty last line counted as corrupt.
        QVERIFY(text.endsWith('\n'));
        std::map<QByteArray, int> seen;
        int corrupt = 0;
        for (const QByteArray &line : text.chopped(1).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // The field count comes first, as the later terms index into the fields. Two lines run
            // together, "first 7 xxxsecond 3 xxx", give five fields and count as corrupt; a line
            // with missing fill differs from the rebuilt one.
            const bool whole = fields.size() == 3 &&
                               line + '\n' == lineOf(fields[0], fields[1].toInt(), length) &&
                               tags.contains(QString::fromLatin1(fields[0]));
            if (whole)
                ++seen[fields[0] + ' ' + fields[1]];
            else
                ++corrupt;
        }
        int lost = 0;
        int twice = 0;
        for (const QString &tag : tags) {
            for (int number = 0; number < count; ++number) {
                // Looks up every expected key, such as "first 7", so a line that never arrived is
                // noticed too.
                const auto found = seen.find(tag.toLatin1() + ' ' + QByteArray::number(number));
                lost += found == seen.end() ? 1 : 0;
                twice += found != seen.end() && found->second > 1 ? 1 : 0;
            }
        }
        QVERIFY2(lost == 0 && corrupt == 0 && twice == 0,
                 qPrintable(QStringLiteral("%1 lost, %2 corrupt, %3 twice of 2 x %4")
                                .arg(lost)
                                .arg(corrupt)
                                .arg(twice)
                                .arg(count)));
    }

    // An older entry cut short gets its line break first, so the new line stands on its own.
    void lineAfterAHalfLineStandsAlone()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("history.jsonl"));
        QFile half(file);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("{\"command\":\"wri");
        // Closed without a line break at its end, so the append meets a cut entry in a file that
        // this test no longer holds open.
        half.close();
        QString error;
        QVERIFY2(History::appendWholeLine(file, "{\"command\":\"read\"}\n", &error),
                 qPrintable(error));
        QVERIFY(half.open(QIODevice::ReadOnly));
        QCOMPARE(half.readAll(), QByteArray("{\"command\":\"wri\n{\"command\":\"read\"}\n"));
    }

    void unwritableFolderSaysWhy()
    {
        QString error;
        // The folder does not exist, so the append has to fail; the test asks for some error text,
        // not for a certain wording.
        QVERIFY(!History::appendWholeLine(QStringLiteral("C:/no/such/folder/history.jsonl"), "{}\n",
                                          &error));
        QVERIFY(!error.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Decided before QTest sees the arguments, as it would take "--append" for an option of its
    // own.
    if (arguments.size() > 1 && arguments[1] == QStringLiteral("--append"))
        return append(arguments);
    TestHistoryFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_historyfile.moc"
