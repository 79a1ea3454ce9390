#include "SpeedProfile.h"

#include <QStringList>

SpeedProfile SpeedProfile::off()
{
    return SpeedProfile({});
}

SpeedProfile SpeedProfile::constant(quint8 mph)
{
    return SpeedProfile({mph});
}

SpeedProfile SpeedProfile::list(const QList<quint8> &mph)
{
    return SpeedProfile(mph);
}

SpeedProfile SpeedProfile::driveCycle()
{
    // 34 seconds a lap. The speeds step by 5 or 10 mph, so none of them is 67, the byte that
    // means Connected: a running unit is never taken for one that accepts a connection.
    QList<quint8> values;
    values.append({0, 0, 0});
    for (int mph = 5; mph <= 60; mph += 5)
        values.append(static_cast<quint8>(mph));
    values.append(QList<quint8>(10, 60));
    values.append({50, 40, 30, 20, 10});
    values.append({0, 0, 0, 0});
    return SpeedProfile(values);
}

std::optional<SpeedProfile> SpeedProfile::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == u"off")
        return off();
    if (trimmed == u"drive")
        return driveCycle();

    QList<quint8> values;
    for (const QString &item : trimmed.split(u',')) {
        bool ok = false;
        const int mph = item.trimmed().toInt(&ok);
        if (!ok || mph < 0 || mph > 255)
            return std::nullopt;
        values.append(static_cast<quint8>(mph));
    }
    return list(values);
}

quint8 SpeedProfile::at(qint64 report) const
{
    if (m_values.isEmpty())
        return 0;
    return m_values.at(report % m_values.size());
}
