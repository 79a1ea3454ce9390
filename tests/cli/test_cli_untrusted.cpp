// What ombrel-cli takes from outside itself, against ombrel-unit: a history it cannot write stops
// write and reset before the port opens, and nothing is sent; the history, the environment and
// the command line are shown with their control characters written out; history --json prints
// valid JSON made from each entry.

#include <QDir>
#include <QFile>
#include <QJsonParseError>
#include <QTest>

#include <optional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CliEndToEnd.h"

namespace {

// The first character a terminal would act on or hide (control, format, line separator), other
// than the line breaks between lines; -1 when there is none.
qsizetype hiddenAt(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t code = text.at(at).unicode();
        if (code == u'\n')
            continue;
        if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
            return at;
        switch (text.at(at).category()) {
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return at;
        default:
            break;
        }
    }
    return -1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot read)");
}

// A folder bound read-only onto itself (only root may), so that even root cannot write in it.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0)
            return;
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_mounted = true;
        m_readOnly = ::mount(nullptr, m_folder.constData(), nullptr,
                             MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool readOnly() const { return m_readOnly; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    bool m_readOnly = false;
};

// A history with what a hand, another program or a cut-short write may leave in it.
const QByteArray OddHistory =
    R"({"time":"t1","port":1,"device":"/dev/x\u001b[31m","command":"reset","outcome":"a\nb","exit":0})"
    "\n" +
    QStringLiteral("{\"time\":\"t2\",\"port\":2,\"device\":\"/dev/y\u009b2J\u202e\","
                   "\"command\":\"reset\",\"outcome\":\"ok\",\"exit\":0}")
        .toUtf8() +
    "\n"
    "not json \x1b[2J\n"
    "\n"
    R"({"command":"write","written":{"lock-speed":5,"calibration":1},"exit":4})"
    "\n";

} // namespace

class TestCliUntrusted : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void historyThatCannotBeWritten_data();
    void historyThatCannotBeWritten();
    void stoppedAtThePortLeavesNoHistory_data();
    void stoppedAtThePortLeavesNoHistory();
    void historyShownEscaped();
    void historyAsJson();
    void devicesShownEscaped_data();
    void devicesShownEscaped();

private:
    UnitProcess m_unit;
};

void TestCliUntrusted::initTestCase()
{
    QVERIFY(m_unit.start({"--speed", "off"}));
}

void TestCliUntrusted::historyThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("where"); // the history's state
    QTest::addColumn<QString>("reason");

    const QList<QStringList> commands = {{"write", "120,5,yes,70,85,15"}, {"reset", "--yes"}};
    for (const QStringList &command : commands) {
        const QByteArray name = command.constFirst().toUtf8();
        QTest::newRow(name + ", data folder a file")
            << command << "under a file"
            << "cannot make the folder FOLDER/plain/ombrel";
        QTest::newRow(name + ", history a folder") << command << "a folder"
                                                   << "it is not a regular file";
        QTest::newRow(name + ", history a named pipe") << command << "a pipe"
                                                       << "it is not a regular file";
        QTest::newRow(name + ", history read-only") << command << "read-only"
                                                    << "Read-only file system";
        QTest::newRow(name + ", no history, read-only folder")
            << command << "read-only, none yet"
            << "cannot make a file in FOLDER/data/ombrel: Read-only file system";
    }
}

// The unit is left as it was: nothing is sent, and the history stays as it is.
void TestCliUntrusted::historyThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, where);
    QFETCH(QString, reason);
    CliProcess cli;
    reason.replace(QStringLiteral("FOLDER"), cli.folder());
    QString history = cli.historyPath();
    const QByteArray line = R"({"time":"t","port":1,"device":"/dev/ttyS0","command":"reset"})"
                            "\n";
    std::optional<ReadOnlyFolder> readOnly;
    if (where == u"under a file") {
        QVERIFY(writeFile(cli.folder() + QStringLiteral("/plain"), "a file\n"));
        cli.setVariable(QStringLiteral("XDG_DATA_HOME"), cli.folder() + QStringLiteral("/plain"));
        history = cli.folder() + QStringLiteral("/plain/ombrel/history.jsonl");
    } else if (where == u"a folder") {
        QVERIFY(QDir().mkpath(history));
    } else if (where == u"a pipe") {
        QVERIFY(QDir().mkpath(QFileInfo(history).path()));
        QCOMPARE(::mkfifo(QFile::encodeName(history).constData(), 0644), 0);
    } else {
        if (where == u"read-only")
            QVERIFY(writeFile(history, line));
        QVERIFY(QDir().mkpath(QFileInfo(history).path()));
        readOnly.emplace(QFileInfo(history).path());
        if (!readOnly->readOnly())
            QSKIP("only root may bind a folder read-only");
    }
    const QString error = QStringLiteral("ombrel-cli: the history %1 cannot be written: %2; "
                                         "nothing was sent\n")
                              .arg(history, reason);

    const CliResult result = cli.run(arguments, m_unit.linkPath(), 10000);
    QCOMPARE(result.exitCode, 5);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, error);
    QCOMPARE(m_unit.loggedBytes().size(), 0);
    if (where == u"read-only")
        QCOMPARE(fileBytes(history), line);
    else if (where == u"read-only, none yet")
        QVERIFY(!QFileInfo::exists(history));

    // Found before the port is opened: a COM1 that leads nowhere does not change it.
    const CliResult nowhere = cli.run(arguments, QString(), 10000);
    QCOMPARE(nowhere.exitCode, 5);
    QCOMPARE(nowhere.err, error);
}

void TestCliUntrusted::stoppedAtThePortLeavesNoHistory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("write") << QStringList{"write", "120,5,yes,70,85,15"};
    QTest::newRow("reset") << QStringList{"reset", "--yes"};
}

// The history's check leaves nothing behind when the command then stops at the port: no empty
// history, no file of the check's own.
void TestCliUntrusted::stoppedAtThePortLeavesNoHistory()
{
    QFETCH(QStringList, arguments);
    CliProcess cli;
    const CliResult result = cli.run(arguments);
    QCOMPARE(result.exitCode, 3);
    const QDir folder(QFileInfo(cli.historyPath()).path());
    QVERIFY(folder.exists());
    QCOMPARE(
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

void TestCliUntrusted::historyShownEscaped()
{
    CliProcess cli;
    QVERIFY(writeFile(cli.historyPath(), OddHistory));
    const CliResult result = cli.run({"history"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QStringLiteral("t1  COM1 /dev/x\\x1b[31m  reset  a\\x0ab\n"
                                        "t2  COM2 /dev/y\\x9b2J\\u202e  reset  ok\n"
                                        "not a history entry: not json \\x1b[2J\n"
                                        "  COM0   write 1,?,?,?,?,5  \n"));
}

// Each line parses as JSON and holds what the stored entry holds; the line that is no entry is
// told on standard error, escaped, and left out.
void TestCliUntrusted::historyAsJson()
{
    CliProcess cli;
    QVERIFY(writeFile(cli.historyPath(), OddHistory));
    const CliResult result = cli.run({"history", "--json"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: %1 line 3 is not a history entry: not json "
                                        "\\x1b[2J\n")
                             .arg(cli.historyPath()));
    QVERIFY2(hiddenAt(result.out) < 0, qPrintable(result.out));

    const QStringList stored = linesOf(QString::fromUtf8(OddHistory));
    const QStringList printed = linesOf(result.out);
    QCOMPARE(printed.size(), 3);
    const QList<qsizetype> entries = {0, 1, 4};
    for (qsizetype i = 0; i < printed.size(); ++i) {
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(printed[i].toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && json.isObject(),
                 qPrintable(printed[i]));
        QCOMPARE(json.object(), historyEntry(stored[entries[i]]));
    }
    QVERIFY2(printed[0].contains(QStringLiteral(R"("device":"/dev/x\u001b[31m")")),
             qPrintable(printed[0]));
    QVERIFY2(printed[1].contains(QStringLiteral(R"("device":"/dev/y\u009b2J\u202e")")),
             qPrintable(printed[1]));
}

void TestCliUntrusted::devicesShownEscaped_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("com1"); // FOLDER stands for the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown"); // in what it prints, out or err

    // A line break in a variable does not start a line of its own.
    QTest::newRow("OMBREL_COM1 in ports")
        << QStringList{"ports"} << "/dev/x\x1b[2J\nCOM2  /dev/fake" << 0
        << "COM1  /dev/x\\x1b[2J\\x0aCOM2  /dev/fake  (set by OMBREL_COM1";
    QTest::newRow("OMBREL_COM1 in ports, C1 and format")
        << QStringList{"ports"} << QStringLiteral("/dev/x\u009b31m\u202e") << 0
        << "COM1  /dev/x\\x9b31m\\u202e  (set by OMBREL_COM1";
    QTest::newRow("OMBREL_COM1 in read")
        << QStringList{"read"} << "FOLDER/no\x1b]0;owned\x07" << 3 << "FOLDER/no\\x1b]0;owned\\x07";
    QTest::newRow("OMBREL_COM1 in write") << QStringList{"write", "120,5,yes,70,85,15"}
                                          << "FOLDER/no\x1b[31m" << 3 << "FOLDER/no\\x1b[31m";
    QTest::newRow("OMBREL_COM1 in speed")
        << QStringList{"speed", "--seconds", "1"} << "FOLDER/no\x1b[8m" << 3 << "FOLDER/no\\x1b[8m";
    QTest::newRow("--device in reset")
        << QStringList{"--device", "FOLDER/dev\x1b[2J", "reset", "--yes"} << "" << 3
        << "FOLDER/dev\\x1b[2J";
}

void TestCliUntrusted::devicesShownEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, com1);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);
    CliProcess cli;
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("FOLDER"), cli.folder());
    com1.replace(QStringLiteral("FOLDER"), cli.folder());
    shown.replace(QStringLiteral("FOLDER"), cli.folder());

    const CliResult result = cli.run(arguments, com1, 10000);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2((result.out + result.err).contains(shown), qPrintable(result.out + result.err));
    QVERIFY2(hiddenAt(result.out) < 0, qPrintable(result.out));
    QVERIFY2(hiddenAt(result.err) < 0, qPrintable(result.err));
}

QTEST_GUILESS_MAIN(TestCliUntrusted)
#include "test_cli_untrusted.moc"
