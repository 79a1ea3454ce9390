/*
 * Polls an open port a few times and judges what comes back. probeLine() only collects, one reply
 * for each finished poll, and probeFinding() draws the conclusion from those replies alone, so it
 * needs no port. Both use isAnswer(), so the reply that ends the probe early is also the one
 * judged to be the answer. withProbe() then adds the verdict to the findings made before and may
 * soften one of them.
 */
#include "LineProbe.h"

#include <QEventLoop>
#include <QTimer>

#include "protocol/UnitProtocol.h"
#include "serial/Sio.h"

using Verdict = Finding::Verdict;

namespace {

// Cast to char because QByteArray holds and compares plain char.
constexpr char PollByte = char(UnitProtocol::Poll);
constexpr char ConnectedByte = char(UnitProtocol::Connected);
// A unit that takes no connection reports its speed once a second: in the probe's 2 s, a few
// single bytes. More than that, or several after one poll, is noise.
constexpr int SpeedReportsAtMost = 3;

// What came back after a poll but its echoes.
QByteArray withoutEchoes(const QByteArray &reply)
{
    QByteArray rest = reply;
    rest.replace(PollByte, QByteArray());
    return rest;
}

// The unit's 'C', alone or after one speed report it sent just before the poll.
bool isAnswer(const QByteArray &reply)
{
    // With the echo removed, "1C" leaves "C", and a speed byte followed by 'C' leaves two bytes;
    // both are answers. A 'C' followed by another byte is not, nor is an empty reply.
    const QByteArray rest = withoutEchoes(reply);
    return rest.endsWith(ConnectedByte) && rest.size() <= 2;
}

QString byteList(const QByteArray &bytes, int atMost)
{
    QStringList shown;
    // The cast to quint8 keeps bytes of 0x80 and above from being shown as negative numbers.
    for (qsizetype i = 0; i < bytes.size() && i < atMost; ++i)
        shown << QStringLiteral("0x%1").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0'));
    if (bytes.size() > atMost)
        shown << QStringLiteral("...");
    return shown.join(u' ');
}

} // namespace

ProbeReplies probeLine(qint32 portIndex)
{
    ProbeReplies probe;
    QEventLoop loop;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(ProbeTickMs);
    bool awaiting = false;
    // Ticks take turns: one sends a poll, the next reads what arrived in the 200 ms between. The
    // first poll goes out one interval after the start, and five polls take ten ticks, 2 s.
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        // Checked on each tick because the event loop is running and the port may close between
        // two of them. A poll sent but not yet read then adds no reply.
        if (!SioIsOpen(portIndex)) {
            probe.portClosed = true;
            loop.quit();
            return;
        }
        if (!awaiting) {
            (void)SioPutc(portIndex, UnitProtocol::Poll);
            awaiting = true;
            return;
        }
        QByteArray reply;
        // Reads until SioGetc gives a negative value. Bytes that were waiting before the first
        // poll end up in the first reply.
        for (qint32 byte = SioGetc(portIndex); byte >= 0; byte = SioGetc(portIndex))
            reply.append(char(byte));
        // An empty reply is stored too, since the number of replies is used as the number of
        // polls.
        probe.replies << reply;
        awaiting = false;
        if (isAnswer(reply) || probe.replies.size() == ProbePolls)
            loop.quit();
    });
    ticks.start();
    loop.exec();
    return probe;
}

Finding probeFinding(const ProbeReplies &probe)
{
    const qsizetype polls = probe.replies.size();
    QByteArray others; // neither the unit's answer nor an echo of a poll
    int answeredAt = 0;
    int echoes = 0;
    bool severalInOne = false;
    // Sorts each reply into echoes, the first answer and the rest. The replies "" and 0x05 'C'
    // give answeredAt 2 and leave 0x05 in others, which is few enough to pass as a speed report.
    for (qsizetype i = 0; i < polls; ++i) {
        const QByteArray &reply = probe.replies[i];
        if (reply.contains(PollByte))
            ++echoes;
        QByteArray rest = withoutEchoes(reply);
        if (answeredAt == 0 && isAnswer(reply)) {
            answeredAt = int(i + 1);
            // isAnswer() has made sure that the last byte is the 'C', so this removes the answer
            // and keeps a speed byte before it.
            rest.chop(1);
        }
        others += rest;
        severalInOne = severalInOne || rest.size() > 1;
    }
    // Without the first test, a probe that finished no poll would count as echoed, as 0 equals 0.
    const bool echoed = polls > 0 && echoes == polls;
    // Every poll came back: '1' bytes are its echo. Otherwise they count as any other byte.
    if (!echoed) {
        for (const QByteArray &reply : probe.replies)
            others += QByteArray(reply.count(PollByte), PollByte);
    }
    const QString sent = QStringLiteral("%1 poll%2").arg(polls).arg(polls == 1 ? "" : "s");
    const QString closed = probe.portClosed ? QStringLiteral(" before the port closed") : QString();

    // Noise is tested first so that a 'C' in the middle of it does not pass for an answer. Three
    // stray bytes in separate replies are still allowed; four are noise, and so are two in one
    // reply when no answer came.
    if (others.size() > SpeedReportsAtMost || (severalInOne && answeredAt == 0)) {
        QString seen = QStringLiteral("Noise came back: %1 bytes to %2%3 that are neither the "
                                      "unit's answer 'C' nor an echo (%4).")
                           .arg(others.size())
                           .arg(sent, closed, byteList(others, 8));
        if (answeredAt > 0 || others.contains(ConnectedByte))
            seen += QStringLiteral(" A 'C' among them cannot be trusted.");
        return {Finding::Check::Probe, Verdict::Problem, seen,
                QStringLiteral("A line at another speed, or with a loose ground, brings noise: the "
                               "unit talks at 9600 baud, 8 data bits, no parity, one stop bit. "
                               "Check the cable, its plugs and its ground, and that nothing else "
                               "is wired to this port.")};
    }
    if (answeredAt > 0) {
        QString seen = QStringLiteral("The unit answered 'C' to poll %1.").arg(answeredAt);
        if (echoed)
            seen += QStringLiteral(" Each poll also came back as '1': the line echoes what is "
                                   "sent, which the set-up copes with.");
        return {Finding::Check::Probe, Verdict::Ok, seen, QString()};
    }
    if (echoed)
        return {Finding::Check::Probe, Verdict::Problem,
                QStringLiteral("Each of the %1 came back as '1', and nothing else: the line "
                               "echoes what is sent, and the unit does not answer.")
                    .arg(sent),
                QStringLiteral("Transmit is wired to receive: a loopback plug, or a cable wired "
                               "the wrong way (a null-modem cable where a straight one belongs, "
                               "or the other way round). Use the unit's own cable.")};
    // At most three bytes get here, no two of them in one reply apart from '1' bytes, which fits a
    // unit reporting its speed. Each poll counts as two ticks: 5 polls give 5 * 2 * 200 = 2000 ms.
    if (!others.isEmpty())
        return {Finding::Check::Probe, Verdict::Problem,
                QStringLiteral("The unit sent %1 byte%2 in %3 ms (%4), as it reports its speed, "
                               "but did not answer %5%6: it takes a connection only just after "
                               "its power comes on.")
                    .arg(others.size())
                    .arg(others.size() == 1 ? "" : "s")
                    .arg(polls * 2 * ProbeTickMs)
                    .arg(byteList(others, SpeedReportsAtMost))
                    .arg(sent, closed),
                QStringLiteral("Switch the unit off and on, then try again at once.")};
    // Also reached when the port closed before the first reply was read; the text then speaks of 0
    // polls in 0 ms.
    return {Finding::Check::Probe, Verdict::Problem,
            QStringLiteral("Nothing came back to %1 in %2 ms%3.")
                .arg(sent)
                .arg(polls * 2 * ProbeTickMs)
                .arg(closed),
            QStringLiteral("Switch the unit off and on just before trying (it takes a connection "
                           "only then), and check that the cable is plugged in at both ends and "
                           "that this COM number is the port it is on.")};
}

QList<Finding> withProbe(QList<Finding> findings, const Finding &probe)
{
    if (probe.verdict == Verdict::Ok) {
        // An answer shows that the cable is on this port, so the on-board choice was right. The
        // list was passed by value, so the caller's own findings keep their verdicts.
        for (Finding &finding : findings) {
            if (finding.check == Finding::Check::OnBoardPort)
                finding.verdict = Verdict::Note;
        }
    }
    findings << probe;
    return findings;
}
