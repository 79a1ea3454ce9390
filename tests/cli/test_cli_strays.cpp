// ombrel-cli reading through a stray byte. The test plays the unit on a pseudo-terminal: it
// answers the first poll with 'C', sends its six settings one per acknowledgement and takes an
// upload's six bytes, and in one download sends a noise byte right after the setting at a given
// position. Read or read back, that reading is refused with a failing exit; it is never printed,
// verified or kept in the history with its values shifted.

#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

#include "CliEndToEnd.h"
#include "support/PseudoTerminal.h"

using namespace WireBytes;

namespace {

const QByteArray HeldSettings("\x78\x05\x01\x46\x55\x0f", ParameterCount); // 120,5,1,70,85,15
constexpr char Stray = '\x7f';

// A unit played from the test's event loop, with a stray byte in one download.
class PlayedUnit : public QObject
{
public:
    PlayedUnit(PseudoTerminal &line, int strayDownload, int strayPosition)
        : m_line(line), m_strayDownload(strayDownload), m_strayPosition(strayPosition),
          m_notifier(line.masterDescriptor(), QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &PlayedUnit::takeBytes);
    }

    QByteArray settings = HeldSettings;
    QByteArray received; // every byte from the PC

private:
    enum class Mode
    {
        Waiting,
        Connected,
        Downloading,
        Uploading
    };

    void takeBytes()
    {
        char bytes[64];
        ssize_t count = 0;
        while ((count = ::read(m_line.masterDescriptor(), bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i)
                take(bytes[i]);
        }
    }

    void take(char byte)
    {
        received.append(byte);
        const bool request = m_mode != Mode::Waiting && m_mode != Mode::Uploading;
        if (m_mode == Mode::Waiting && quint8(byte) == Poll) {
            m_line.send(QByteArray(1, char(Connected)));
            m_mode = Mode::Connected;
        } else if (request && quint8(byte) == ReadParameters) {
            ++m_downloads;
            m_position = 0;
            m_mode = Mode::Downloading;
            sendSetting();
        } else if (request && quint8(byte) == WriteParameters) {
            m_incoming.clear();
            m_mode = Mode::Uploading;
        } else if (m_mode == Mode::Downloading && quint8(byte) == Poll) {
            ++m_position;
            sendSetting();
            if (m_position == ParameterCount - 1)
                m_mode = Mode::Connected;
        } else if (m_mode == Mode::Uploading) {
            m_incoming.append(byte);
            if (m_incoming.size() == ParameterCount) {
                settings = m_incoming;
                m_mode = Mode::Connected;
            }
        }
    }

    void sendSetting()
    {
        QByteArray bytes(1, settings[m_position]);
        if (m_downloads == m_strayDownload && m_position == m_strayPosition)
            bytes.append(Stray);
        m_line.send(bytes);
    }

    PseudoTerminal &m_line;
    const int m_strayDownload;
    const int m_strayPosition;
    QSocketNotifier m_notifier;
    Mode m_mode = Mode::Waiting;
    int m_downloads = 0;
    int m_position = 0;
    QByteArray m_incoming;
};

// Runs ombrel-cli on the played unit's line, the event loop turning meanwhile.
CliResult runOn(CliProcess &cli, PseudoTerminal &line, const QStringList &arguments)
{
    if (!cli.start(arguments, line.slavePath()))
        return {};
    QDeadlineTimer deadline(30000);
    while (cli.process().state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    return cli.finish(1000);
}

const QString Refused = QStringLiteral("Download refused, noise on the line: read again");

} // namespace

class TestCliStrays : public QObject
{
    Q_OBJECT

private slots:
    void playedUnitWithoutNoiseIsReadWhole();
    void strayByteInARead_data();
    void strayByteInARead();
    void strayByteInAWritesReadBack_data();
    void strayByteInAWritesReadBack();
    void strayByteInTheReadingBeforeAWrite();
};

// Without a stray byte the played unit is read as ombrel-unit is: the refusals below are the
// stray's doing.
void TestCliStrays::playedUnitWithoutNoiseIsReadWhole()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    PlayedUnit unit(line, 0, -1);
    CliProcess cli;
    const CliResult result = runOn(cli, line, {"read"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("calibration 120\nlock-delay 5\nrelock-after-stop yes\n"
                                        "alarm-1 70\nalarm-2 85\nlock-speed 15\n"));
    QCOMPARE(unit.received, QByteArray("1R11111"));
}

void TestCliStrays::strayByteInARead_data()
{
    QTest::addColumn<int>("position");
    for (int position = 0; position < ParameterCount; ++position)
        QTest::addRow("after setting %d", position) << position;
}

void TestCliStrays::strayByteInARead()
{
    QFETCH(int, position);

    PseudoTerminal line;
    QVERIFY(line.isValid());
    PlayedUnit unit(line, 1, position);
    CliProcess cli;
    const CliResult result = runOn(cli, line, {"read"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: ") + Refused + u'\n');
    // No acknowledgement after the noise.
    QCOMPARE(unit.received, QByteArray("1R") + QByteArray(position, char(Poll)));
}

void TestCliStrays::strayByteInAWritesReadBack_data()
{
    QTest::addColumn<int>("position");
    for (int position = 0; position < ParameterCount; ++position)
        QTest::addRow("after setting %d", position) << position;
}

// The write reached the unit, but its read-back is refused: the write is not verified, the
// history keeps no reading after it, and the unit holds what was written.
void TestCliStrays::strayByteInAWritesReadBack()
{
    QFETCH(int, position);

    PseudoTerminal line;
    QVERIFY(line.isValid());
    PlayedUnit unit(line, 2, position);
    CliProcess cli;
    const CliResult result = runOn(cli, line, {"write", "99,7,no,65,75,20"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: written, not read back: ") + Refused + u'\n');
    QCOMPARE(unit.settings, QByteArray("\x63\x07\x00\x41\x4b\x14", ParameterCount));

    const QStringList history = cli.historyLines();
    QCOMPARE(history.size(), 1);
    const QJsonObject entry = historyEntry(history.constFirst());
    QCOMPARE(entry.value("exit").toInt(), 1);
    QCOMPARE(entry.value("outcome").toString(),
             QStringLiteral("written, not read back: ") + Refused);
    QVERIFY(!entry.contains("after"));
    QCOMPARE(entry.value("before").toObject().value("calibration").toInt(), 120);
}

// The reading before a write is refused: nothing is written.
void TestCliStrays::strayByteInTheReadingBeforeAWrite()
{
    PseudoTerminal line;
    QVERIFY(line.isValid());
    PlayedUnit unit(line, 1, 3);
    CliProcess cli;
    const CliResult result = runOn(cli, line, {"write", "99,7,no,65,75,20"});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("ombrel-cli: before writing: ") + Refused +
                             QStringLiteral("; nothing was written\n"));
    QVERIFY(!unit.received.contains(char(WriteParameters)));
    QCOMPARE(unit.settings, HeldSettings);
}

QTEST_GUILESS_MAIN(TestCliStrays)
#include "test_cli_strays.moc"
