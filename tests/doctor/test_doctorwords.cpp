// What the probe's replies say, and the problems worded for a tooltip.

#include <QtTest>

#include "doctor/LineProbe.h"
#include "doctor/ProblemSummary.h"

using Check = Finding::Check;
using Verdict = Finding::Verdict;
// Qt's meta-type system has to know Finding so that tooltip_data can store a QList<Finding> as a
// column and tooltip can fetch it.
Q_DECLARE_METATYPE(Finding)

class TestDoctorWords : public QObject
{
    Q_OBJECT

private slots:
    void probe_data();
    void probe();
    void answerMakesOnBoardPortANote();
    void tooltip_data();
    void tooltip();
};

// Each list entry is what came back to one poll, so the list's size is the number of polls and an
// empty entry is a poll that got nothing. The expected texts count 400 ms a poll: 5 polls make
// 2000 ms, 2 make 800 ms.
void TestDoctorWords::probe_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<bool>("portClosed");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("seen");

    const int ok = int(Verdict::Ok);
    const int problem = int(Verdict::Problem);
    const QString nothingAdvice;
    QTest::newRow("'C' at once") << QList<QByteArray>{"C"} << false << ok
                                 << "The unit answered 'C' to poll 1.";
    QTest::newRow("a speed byte, then 'C'")
        << QList<QByteArray>{"\x14", "C"} << false << ok << "The unit answered 'C' to poll 2.";
    // The literal is split because a hex escape takes every hex digit that follows, and C is one:
    // unsplit, it would read as the single escape \x14C. Both bytes belong to the first reply,
    // hence "poll 1".
    QTest::newRow("a speed byte and 'C' after one poll")
        << QList<QByteArray>{"\x14"
                             "C"}
        << false << ok << "The unit answered 'C' to poll 1.";
    // Poll 1 brings back only the echo '1', poll 2 the echo with the answer behind it: an echo
    // before 'C' must not turn the reply into noise.
    QTest::newRow("'C' on an echoing line")
        << QList<QByteArray>{"1", "1C"} << false << ok
        << "The unit answered 'C' to poll 2. Each poll also came back as '1': the line echoes "
           "what is sent, which the set-up copes with.";
    QTest::newRow("nothing") << QList<QByteArray>(5) << false << problem
                             << "Nothing came back to 5 polls in 2000 ms.";
    QTest::newRow("nothing, then the port closed")
        << QList<QByteArray>(2) << true << problem
        << "Nothing came back to 2 polls in 800 ms before the port closed.";
    QTest::newRow("echo") << QList<QByteArray>(5, "1") << false << problem
                          << "Each of the 5 polls came back as '1', and nothing else: the line "
                             "echoes what is sent, and the unit does not answer.";
    QTest::newRow("speed reports")
        << QList<QByteArray>{"", "\x14", "", "", "\x14"} << false << problem
        << "The unit sent 2 bytes in 2000 ms (0x14 0x14), as it reports its speed, but did not "
           "answer 5 polls: it takes a connection only just after its power comes on.";
    // 49 is 0x31, the character '1', the same byte an echoed poll gives. Here one poll of five
    // brought it back, not all five as in the echo row, so it counts as a speed.
    QTest::newRow("a speed of 49 mph is no echo")
        << QList<QByteArray>{"", "1", "", "", ""} << false << problem
        << "The unit sent 1 byte in 2000 ms (0x31), as it reports its speed, but did not "
           "answer 5 polls: it takes a connection only just after its power comes on.";
    QTest::newRow("noise") << QList<QByteArray>{"\x0b\xfd", "\x72\x4c", "", "", ""} << false
                           << problem
                           << "Noise came back: 4 bytes to 5 polls that are neither the unit's "
                              "answer 'C' nor an echo (0x0b 0xfd 0x72 0x4c).";
    // Ten bytes came, but the text lists the first eight and then "...". The 'C' is the third of
    // them, and the verdict is still a problem.
    QTest::newRow("noise with a 'C' in it")
        << QList<QByteArray>{"\x0b\xfd"
                             "C\x72\x4c\x01\x02\x03\x04\x05"}
        << false << problem
        << "Noise came back: 10 bytes to 1 poll that are neither the unit's answer 'C' nor an "
           "echo (0x0b 0xfd 0x43 0x72 0x4c 0x01 0x02 0x03 ...). A 'C' among them cannot be "
           "trusted.";
    // The second reply is exactly 'C', yet the noise before it decides the verdict. The count
    // covers the four noise bytes and leaves that 'C' out.
    QTest::newRow("noise, then a clean 'C'")
        << QList<QByteArray>{"\x0b\xfd\x72\x4c", "C"} << false << problem
        << "Noise came back: 4 bytes to 2 polls that are neither the unit's answer 'C' nor an "
           "echo (0x0b 0xfd 0x72 0x4c). A 'C' among them cannot be trusted.";
}

void TestDoctorWords::probe()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(bool, portClosed);
    QFETCH(int, verdict);
    QFETCH(QString, seen);
    const Finding found = probeFinding({replies, portClosed});
    QCOMPARE(found.check, Check::Probe);
    QCOMPARE(found.seen, seen);
    QCOMPARE(int(found.verdict), verdict);
    // Checked in both directions: an Ok finding carries no advice, and a problem must carry some.
    QCOMPARE(found.advice.isEmpty(), found.verdict == Verdict::Ok);
}

// The unit answered on the board's own port: that it is not the adapter is only worth a note.
void TestDoctorWords::answerMakesOnBoardPortANote()
{
    const Finding onBoard{Check::OnBoardPort, Verdict::Problem, "COM1 is the board's.", "Use 2."};
    const Finding answered = probeFinding({{"C"}, false});
    const Finding silent = probeFinding({QList<QByteArray>(5), false});

    // The answered probe lowers the earlier finding from Problem to Note and goes in behind it.
    const QList<Finding> afterAnswer = withProbe({onBoard}, answered);
    QCOMPARE(afterAnswer.size(), 2);
    QCOMPARE(afterAnswer[0].verdict, Verdict::Note);
    QCOMPARE(afterAnswer[1], answered);
    // A silent probe leaves the earlier finding a Problem. The parentheses keep the comma inside
    // the braces from splitting the macro's arguments.
    QCOMPARE(withProbe({onBoard}, silent), (QList<Finding>{onBoard, silent}));
}

void TestDoctorWords::tooltip_data()
{
    QTest::addColumn<QList<Finding>>("findings");
    QTest::addColumn<QString>("tooltip");

    const Finding fine{Check::Port, Verdict::Ok, "COM1 is /dev/ttyUSB0.", QString()};
    const Finding latency{Check::LatencyTimer, Verdict::Note, "The adapter waits 16 ms.",
                          "Nothing to do."};
    const Finding group{Check::Access, Verdict::Problem, "Only dialout may open it.",
                        "Join dialout."};
    const Finding held{Check::InUse, Verdict::Problem, "minicom (process 7) has it open.",
                       "Close it."};
    const Finding modem{Check::ModemManager, Verdict::Problem, "ModemManager may probe it.",
                        "Add the rule."};
    const Finding brltty{Check::Brltty, Verdict::Problem, "brltty takes it.", "Stop its rule."};
    // Ok findings and notes add nothing, so without a Problem the tooltip is empty.
    QTest::newRow("nothing wrong") << QList<Finding>{fine, latency} << QString();
    QTest::newRow("one problem") << QList<Finding>{fine, group, latency}
                                 << "Only dialout may open it. Join dialout.";
    // Only the first problem brings its advice; the second is told by what was seen alone.
    QTest::newRow("two") << QList<Finding>{fine, group, held}
                         << "Only dialout may open it. Join dialout.\n"
                            "Also: minicom (process 7) has it open.";
    // Two of the four problems are worded, which leaves 4 - 2 = 2 for the closing count.
    QTest::newRow("four") << QList<Finding>{group, held, modem, brltty}
                          << "Only dialout may open it. Join dialout.\n"
                             "Also: minicom (process 7) has it open. And 2 more; ombrel-cli "
                             "doctor tells them all.";
}

void TestDoctorWords::tooltip()
{
    QFETCH(QList<Finding>, findings);
    QFETCH(QString, tooltip);
    QCOMPARE(problemsTooltip(findings), tooltip);
}

QTEST_GUILESS_MAIN(TestDoctorWords)
#include "test_doctorwords.moc"
