#include "EndToEnd.h"

bool EndToEnd::start(const QStringList &unitOptions)
{
    return unit.start(unitOptions) && program.start(unit.linkPath()) && program.showMainWindow();
}

Moment EndToEnd::click(const QString &button)
{
    const double sent = monotonicNowMs();
    if (!program.click(button))
        return {};
    return {sent, monotonicNowMs()};
}

Moment EndToEnd::connect(int timeoutMs)
{
    const Moment clicked = click(QStringLiteral("Form1.Command1"));
    if (!clicked.isValid() || !program.waitForText(QStringLiteral("Form1.Status"),
                                                   QStringLiteral("Connected "), timeoutMs))
        return {};
    return clicked;
}

bool near(double measuredMs, double expectedMs)
{
    return qAbs(measuredMs - expectedMs) <= TimingToleranceMs;
}

QByteArray timingMiss(const QList<double> &measuredMs, double expectedMs)
{
    for (const double measured : measuredMs) {
        if (!near(measured, expectedMs))
            return QStringLiteral("%1 ms measured, %2 ± %3 ms expected")
                .arg(measured, 0, 'f', 1)
                .arg(expectedMs)
                .arg(TimingToleranceMs)
                .toUtf8();
    }
    return QByteArray();
}

QString describeTimes(const QList<double> &ms)
{
    QStringList items;
    for (const double value : ms)
        items << QString::number(value, 'f', 1);
    return items.join(u' ');
}
