#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The road speeds the unit reports, one value per report, in mph. A profile is a list of values
// that repeats; a constant speed is a list of one. An empty profile reports nothing.
class SpeedProfile
{
public:
    static SpeedProfile off();
    static SpeedProfile constant(quint8 mph);
    static SpeedProfile list(const QList<quint8> &mph);
    // A built-in drive: stopped, accelerating, cruising at 60 mph, braking, stopped again.
    static SpeedProfile driveCycle();

    // "off", "drive", one number or a comma-separated list of numbers 0 to 255.
    static std::optional<SpeedProfile> parse(const QString &text);

    bool reportsSpeed() const { return !m_values.isEmpty(); }
    // The speed of the report with this number, counted from 0 since the unit powered up.
    quint8 at(qint64 report) const;
    const QList<quint8> &values() const { return m_values; }

private:
    explicit SpeedProfile(QList<quint8> values) : m_values(std::move(values)) {}

    QList<quint8> m_values;
};
