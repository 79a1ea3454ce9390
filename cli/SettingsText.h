#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "protocol/UnitProtocol.h"

// The unit's six settings as a terminal user names, types and reads them.
namespace SettingsText {

// The names, in wire order: calibration, lock-delay, relock-after-stop, alarm-1, alarm-2,
// lock-speed.
const std::array<QString, UnitProtocol::ParameterCount> &names();

// Settings as read from a unit: a setting that did not arrive has no value. The re-lock flag
// is 0 or 1, as the window's check box holds it.
using ReadSettings = std::array<std::optional<quint8>, UnitProtocol::ParameterCount>;

// What checking a user's input came to: the settings, or a message that names the value and
// the rule it breaks (what the user gave escaped, ready to be shown).
struct Parsed
{
    std::optional<UnitProtocol::UnitParameters> settings;
    QString problem;
};

// "CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED": whole numbers 0 to 255, the flag yes, no, 1 or 0.
Parsed parseList(const QString &list);
// The JSON object `read --json` prints, each setting named once. Texts from the file and its
// name are escaped in the message.
Parsed parseJson(const QByteArray &json, const QString &fileName);
// The JSON object in a file of at most MaxSettingsFileBytes.
constexpr qint64 MaxSettingsFileBytes = 64 * 1024;
Parsed readFile(const QString &path);

// One value of position's setting, as typed: "120", or for the flag "yes" or "no".
QString valueText(int position, quint8 value);
// One line a setting, "calibration 120", in wire order.
QString toLines(const ReadSettings &settings);
// The JSON object, in wire order, that parseJson takes back.
QString toJson(const UnitProtocol::UnitParameters &settings);
// "120,5,yes,70,85,15", with "?" for a setting that did not arrive.
QString toList(const ReadSettings &settings);
// A JSON object by name, null for a setting that did not arrive; the flag as true or false.
QJsonValue toJsonValue(const ReadSettings &settings);

ReadSettings asRead(const UnitProtocol::UnitParameters &settings);
// The names of the settings that did not arrive.
QStringList missing(const ReadSettings &settings);
// One sentence for each setting the unit does not hold as written.
QStringList differences(const UnitProtocol::UnitParameters &written, const ReadSettings &readBack);

} // namespace SettingsText
