// A new number in the Ports window while the program talks to the simulated unit: the port
// closes, every exchange stops, nothing more reaches the unit, and the status line says how far
// a transfer got. A number that cannot be a port opens nothing. An adapter that went away is
// opened again only when it is back, not another adapter that took its number meanwhile.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "EndToEnd.h"
#include "WireBytes.h"

namespace {

// The bytes the PC sent after a moment on the log's clock.
QList<quint8> sentAfter(const QList<LoggedByte> &log, double ms)
{
    QList<quint8> sent;
    for (const LoggedByte &byte : log) {
        if (byte.fromPc && byte.ms > ms)
            sent << byte.value;
    }
    return sent;
}

bool openPortsWindow(ProgramProcess &program)
{
    return program.ask(QStringLiteral("menu Form1.ComPorts")) == u"ok" &&
           program.waitForAnswer(QStringLiteral("visible Form3"), QStringLiteral("1"));
}

// The ports the program's system lists, as its test hook reads them: device and by-id name.
bool listAdapters(const QString &file, const QList<std::pair<QString, QString>> &adapters)
{
    QFile list(file);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const auto &[device, byIdName] : adapters)
        list.write((device + u'\t' + byIdName + u'\n').toUtf8());
    return true;
}

} // namespace

class TestEndToEndPortChange : public QObject
{
    Q_OBJECT

private slots:
    void sendAfterPortsChangeSendsNothing();
    void portsChangeMidUploadSaysHowFarItGot();
    void okWithNumberThatCannotBeAPortOpensNothing_data();
    void okWithNumberThatCannotBeAPortOpensNothing();
    void lostAdapterIsReopenedOnlyOnItsOwnDevice();
};

void TestEndToEndPortChange::sendAfterPortsChangeSendsNothing()
{
    EndToEnd run;
    QVERIFY(run.start({"--settings", "120,5,1,70,85,15"}));
    QVERIFY(run.connect().isValid());
    for (const char *field :
         {"Form1.CalbNo", "Form1.LockDelay", "Form1.Alarm1", "Form1.Alarm2", "Form1.LockSpeed"})
        QVERIFY(run.program.setText(QLatin1String(field), QStringLiteral("9")));

    QVERIFY(openPortsWindow(run.program));
    const double changed = monotonicNowMs();
    QVERIFY(run.program.setText(QStringLiteral("Form3.Text1"), QStringLiteral("2")));
    QVERIFY(run.program.waitForText(QStringLiteral("Form1.Status"),
                                    QStringLiteral("Disconnected: port 1 closed")));
    QVERIFY(!run.program.isEnabled(QStringLiteral("Form1.Command4")));
    QVERIFY(run.program.isEnabled(QStringLiteral("Form1.Command1")));

    QVERIFY(!run.program.isEnabled(QStringLiteral("Form1.Command3")));

    // Nothing the console ran before goes on: no poll, acknowledgement or setting follows.
    QTest::qWait(1200);
    QCOMPARE(run.program.text(QStringLiteral("Form1.Status")),
             QStringLiteral("Disconnected: port 1 closed"));
    QCOMPARE(sentAfter(run.unit.loggedBytes(), changed), QList<quint8>());
    QCOMPARE(run.unit.latestSettings(), QStringLiteral("120,5,1,70,85,15"));
    QVERIFY(run.program.quit());
}

void TestEndToEndPortChange::portsChangeMidUploadSaysHowFarItGot()
{
    EndToEnd run;
    QVERIFY(run.start({"--settings", "120,5,1,70,85,15"}));
    QVERIFY(run.connect().isValid());
    for (const char *field :
         {"Form1.CalbNo", "Form1.LockDelay", "Form1.Alarm1", "Form1.Alarm2", "Form1.LockSpeed"})
        QVERIFY(run.program.setText(QLatin1String(field), QStringLiteral("9")));
    QVERIFY(openPortsWindow(run.program));

    QVERIFY(run.program.click(QStringLiteral("Form1.Command4")));
    QVERIFY(run.unit.waitForLogged(true, 'W'));
    // Two settings of six at the unit (each is 9): the change lands well before the sixth.
    QVERIFY(run.unit.waitForLogged(true, 9, 2));
    QVERIFY(run.program.setText(QStringLiteral("Form3.Text1"), QStringLiteral("2")));
    QVERIFY(
        run.program.waitForAnswer(QStringLiteral("enabled Form1.Command1"), QStringLiteral("1")));
    QTest::qWait(1000);

    // The status names as many settings as reached the unit, and never claims all of them.
    const QList<LoggedByte> log = run.unit.loggedBytes();
    qsizetype settings = -1;
    for (const LoggedByte &byte : log) {
        if (byte.fromPc && byte.value == 'W')
            settings = 0;
        else if (byte.fromPc && settings >= 0)
            ++settings;
    }
    QVERIFY2(settings >= 1 && settings < 6, qPrintable(QString::number(settings)));
    QCOMPARE(run.program.text(QStringLiteral("Form1.Status")),
             QStringLiteral("Upload incomplete, %1 of 6 sent: port 1 closed").arg(settings));
    QVERIFY(run.program.quit());
}

void TestEndToEndPortChange::okWithNumberThatCannotBeAPortOpensNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("70000") << "70000"
                           << "Could not open Port 70000";
    QTest::newRow("2e9") << "2e9"
                         << "Could not open Port 2000000000";
    QTest::newRow("-32768") << "-32768"
                            << "Could not open Port -32768";
}

void TestEndToEndPortChange::okWithNumberThatCannotBeAPortOpensNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, outcome);

    // COM2 leads to the unit; COM1 to nothing.
    UnitProcess unit;
    QVERIFY(unit.start());
    qputenv("OMBREL_COM2", unit.linkPath().toLocal8Bit());
    ProgramProcess program;
    QVERIFY(program.start(QStringLiteral("/nonexistent/ombrel-com1")));
    qunsetenv("OMBREL_COM2");
    QVERIFY(program.showMainWindow());
    QVERIFY(openPortsWindow(program));

    // 2 is chosen, then a text that cannot be a port: COM2 must stay shut.
    QVERIFY(program.setText(QStringLiteral("Form3.Text1"), QStringLiteral("2")));
    QVERIFY(program.setText(QStringLiteral("Form3.Text1"), typed));
    QVERIFY(program.click(QStringLiteral("Form3.Command1")));
    QVERIFY(program.waitForText(QStringLiteral("Form3.Text2"), outcome));
    QVERIFY(program.click(QStringLiteral("Form1.Command1")));
    QVERIFY(program.waitForText(QStringLiteral("Form1.Status"),
                                QStringLiteral("Port 2 is not open: see Options, Com Ports")));
    QTest::qWait(600); // a set-up would have polled by now
    QCOMPARE(valuesOf(unit.loggedBytes(), true), QList<quint8>());

    // The same window then opens COM2 as usual.
    QVERIFY(program.setText(QStringLiteral("Form3.Text1"), QStringLiteral("2")));
    QVERIFY(program.click(QStringLiteral("Form3.Command1")));
    QVERIFY(program.waitForText(QStringLiteral("Form3.Text2"), QStringLiteral("Port Open 2")));
    QVERIFY(program.quit());
}

// Two adapters, the unit on the first (COM1). The first is unplugged while connected, so the
// second becomes COM1: Set Up Remote opens nothing and says so. The first comes back under
// another device name: Set Up Remote opens it again and connects.
void TestEndToEndPortChange::lostAdapterIsReopenedOnlyOnItsOwnDevice()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("ports"));
    UnitProcess first;
    UnitProcess second;
    QVERIFY(first.start());
    QVERIFY(second.start());
    QVERIFY(listAdapters(list, {{first.linkPath(), "usb-A"}, {second.linkPath(), "usb-B"}}));

    ProgramProcess program;
    program.setVariable(QStringLiteral("OMBREL_TEST_PORT_LIST"), list);
    QVERIFY(program.start(QString()));
    QVERIFY(program.showMainWindow());
    QCOMPARE(program.text(QStringLiteral("Form1.Status")), QStringLiteral("Port Open 1"));
    QVERIFY(program.click(QStringLiteral("Form1.Command1")));
    QVERIFY(
        program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Connected "), 15000));

    QVERIFY(listAdapters(list, {{second.linkPath(), "usb-B"}}));
    QCOMPARE(first.stop(), 0);
    QVERIFY(program.waitForText(QStringLiteral("Form1.Status"),
                                QStringLiteral("Port 1 lost, check the cable")));
    QVERIFY(program.click(QStringLiteral("Form1.Command1")));
    QVERIFY(program.waitForText(
        QStringLiteral("Form1.Status"),
        QStringLiteral("Port 1 is now another device: choose it in Options, Com Ports")));
    QTest::qWait(600); // a set-up would have polled by now
    QCOMPARE(valuesOf(second.loggedBytes(), true), QList<quint8>());
    QVERIFY(program.isEnabled(QStringLiteral("Form1.Command1")));

    UnitProcess back;
    QVERIFY(back.start());
    QVERIFY(listAdapters(list, {{second.linkPath(), "usb-B"}, {back.linkPath(), "usb-A"}}));
    QVERIFY(program.click(QStringLiteral("Form1.Command1")));
    QVERIFY(
        program.waitForText(QStringLiteral("Form1.Status"), QStringLiteral("Connected "), 15000));
    const QList<quint8> polls = valuesOf(back.loggedBytes(), true);
    QVERIFY(!polls.isEmpty());
    QCOMPARE(polls, QList<quint8>(polls.size(), WireBytes::Poll));
    QCOMPARE(valuesOf(second.loggedBytes(), true), QList<quint8>());
    QVERIFY(program.quit());
}

QTEST_MAIN(TestEndToEndPortChange)
#include "test_e2e_portchange.moc"
