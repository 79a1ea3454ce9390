#include "SettingsText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "EscapedText.h"

using namespace UnitProtocol;

namespace SettingsText {

namespace {

const QString NumberRule = QStringLiteral("must be a whole number from 0 to 255");
const QString FlagRule = QStringLiteral("must be yes, no, 1 or 0");

const QString &ruleFor(int position)
{
    return position == ReLockAfterStop ? FlagRule : NumberRule;
}

// A typed value: digits only for a number, yes/no/1/0 for the flag (either case), blanks
// around it aside.
std::optional<quint8> valueFromText(int position, const QString &typed)
{
    const QString text = typed.trimmed();
    if (position == ReLockAfterStop) {
        const QString word = text.toLower();
        if (word == u"yes" || word == u"1")
            return 1;
        if (word == u"no" || word == u"0")
            return 0;
        return std::nullopt;
    }
    if (text.isEmpty())
        return std::nullopt;
    // Only the ASCII digits pass, so a sign, a decimal point or digits of another script are
    // refused: "+5" is no number here, though the conversion below would take it.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Leading zeros are allowed, however many; a number too large for the conversion fails it
    // and is refused, never read as 0.
    bool converted = false;
    const qulonglong value = text.toULongLong(&converted);
    // "007" converts to 7 and is accepted; "256" converts too and is refused by the range check.
    if (!converted || value > 255)
        return std::nullopt;
    return static_cast<quint8>(value);
}

// A JSON value: a whole number for a number; true, false, 1, 0 or a yes/no/1/0 text for the
// flag.
std::optional<quint8> valueFromJson(int position, const QJsonValue &value)
{
    if (position == ReLockAfterStop) {
        if (value.isBool())
            return value.toBool() ? 1 : 0;
        // Text goes through the rules for typed values, so "YES" and " no " work in JSON as well.
        // Only the flag may be quoted: "120" in quotes is refused for the other settings.
        if (value.isString())
            return valueFromText(position, value.toString());
        if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
            return static_cast<quint8>(value.toDouble());
        return std::nullopt;
    }
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested first, so the cast to int only sees a value it can hold. 12.5 is cut to
    // 12, differs and is refused, while 12.0 passes as 12.
    if (number < 0 || number > 255 || number != static_cast<int>(number))
        return std::nullopt;
    return static_cast<quint8>(number);
}

// A JSON value as the user wrote it, for a message.
QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::String:
        return u'"' + escaped(value.toString()) + u'"';
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("null");
    }
}

// The keys of a JSON object's text, in the order it gives them, a key given twice listed twice
// (a parsed object keeps only its last value). The text is known to be a valid object.
QStringList keysAsGiven(const QByteArray &json)
{
    QStringList keys;
    int depth = 0;
    bool keyNext = false;
    for (qsizetype at = 0; at < json.size(); ++at) {
        const char c = json[at];
        if (c == '"') {
            const qsizetype start = at;
            for (++at; at < json.size() && json[at] != '"'; ++at) {
                if (json[at] == '\\')
                    ++at;
            }
            if (depth == 1 && keyNext) {
                // The key as JSON reads it, its escapes ("lock\u002ddelay") undone.
                const QByteArray key = '[' + json.mid(start, at - start + 1) + ']';
                keys << QJsonDocument::fromJson(key).array().at(0).toString();
                keyNext = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            keyNext = depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            keyNext = true;
        }
    }
    return keys;
}

QString allNames()
{
    QStringList all;
    for (const QString &name : names())
        all << name;
    return all.join(QStringLiteral(", "));
}

} // namespace

const std::array<QString, ParameterCount> &names()
{
    // The index of a name is its position in UnitParameters. Changing the order here would attach
    // values to the wrong settings in both input and output.
    static const std::array<QString, ParameterCount> list = {
        QStringLiteral("calibration"),       QStringLiteral("lock-delay"),
        QStringLiteral("relock-after-stop"), QStringLiteral("alarm-1"),
        QStringLiteral("alarm-2"),           QStringLiteral("lock-speed")};
    return list;
}

Parsed parseList(const QString &list)
{
    const QStringList values = list.split(u',');
    if (values.size() != ParameterCount) {
        return {std::nullopt,
                QStringLiteral("write takes %1 values separated by commas, "
                               "CAL,DELAY,RELOCK,ALARM1,ALARM2,LOCKSPEED; \"%2\" has %3")
                    .arg(ParameterCount)
                    .arg(escaped(list))
                    .arg(values.size())};
    }
    UnitParameters settings{};
    for (int position = 0; position < ParameterCount; ++position) {
        const std::optional<quint8> value = valueFromText(position, values[position]);
        if (!value) {
            return {std::nullopt, QStringLiteral("%1 \"%2\": %3")
                                      .arg(names()[position], escaped(values[position].trimmed()),
                                           ruleFor(position))};
        }
        settings[position] = *value;
    }
    return {settings, QString()};
}

Parsed parseJson(const QByteArray &json, const QString &fileName)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        return {std::nullopt, QStringLiteral("%1 is not JSON: %2 at character %3")
                                  .arg(escaped(fileName), error.errorString())
                                  .arg(error.offset)};
    }
    if (!document.isObject()) {
        return {std::nullopt,
                QStringLiteral("%1 must hold one JSON object with the six settings, as "
                               "read --json prints it")
                    .arg(escaped(fileName))};
    }
    const QJsonObject object = document.object();
    const QString shownName = escaped(fileName);
    QStringList seen;
    for (const QString &key : keysAsGiven(json)) {
        if (std::find(names().cbegin(), names().cend(), key) == names().cend()) {
            return {std::nullopt, QStringLiteral("%1: unknown setting \"%2\" (the settings are %3)")
                                      .arg(shownName, escaped(key), allNames())};
        }
        if (seen.contains(key)) {
            return {std::nullopt,
                    QStringLiteral("%1 gives %2 twice: each setting must be given once")
                        .arg(shownName, key)};
        }
        seen << key;
    }
    UnitParameters settings{};
    for (int position = 0; position < ParameterCount; ++position) {
        const QString &name = names()[position];
        if (!object.contains(name)) {
            return {std::nullopt, QStringLiteral("%1 has no %2 (it needs all six: %3)")
                                      .arg(shownName, name, allNames())};
        }
        const QJsonValue value = object.value(name);
        const std::optional<quint8> checked = valueFromJson(position, value);
        if (!checked) {
            return {std::nullopt, QStringLiteral("%1 in %2 is %3: %4")
                                      .arg(name, shownName, describe(value), ruleFor(position))};
        }
        settings[position] = *checked;
    }
    return {settings, QString()};
}

Parsed readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt,
                QStringLiteral("cannot read %1: %2").arg(escaped(path), file.errorString())};
    // At most one byte past the limit is read, whatever the file is (/dev/zero, a pipe).
    const QByteArray json = file.read(MaxSettingsFileBytes + 1);
    if (json.size() > MaxSettingsFileBytes) {
        return {std::nullopt, QStringLiteral("%1 is larger than %2 bytes: not the settings "
                                             "read --json prints")
                                  .arg(escaped(path))
                                  .arg(MaxSettingsFileBytes)};
    }
    if (file.error() != QFileDevice::NoError) {
        return {std::nullopt,
                QStringLiteral("cannot read %1: %2").arg(escaped(path), file.errorString())};
    }
    return parseJson(json, path);
}

QString valueText(int position, quint8 value)
{
    // Any value other than 0 reads as yes, so a flag byte of 3 and one of 1 give the same text.
    if (position == ReLockAfterStop)
        return value ? QStringLiteral("yes") : QStringLiteral("no");
    return QString::number(value);
}

QString toLines(const ReadSettings &settings)
{
    QString text;
    for (int position = 0; position < ParameterCount; ++position) {
        text +=
            names()[position] + u' ' +
            (settings[position] ? valueText(position, *settings[position]) : QStringLiteral("?")) +
            u'\n';
    }
    return text;
}

QString toJson(const UnitParameters &settings)
{
    // The text is put together by hand because QJsonObject sorts its keys, which would lose the
    // wire order.
    QStringList members;
    for (int position = 0; position < ParameterCount; ++position) {
        const QString value =
            position == ReLockAfterStop
                ? (settings[position] ? QStringLiteral("true") : QStringLiteral("false"))
                : QString::number(settings[position]);
        members << QStringLiteral("  \"%1\": %2").arg(names()[position], value);
    }
    return QStringLiteral("{\n") + members.join(QStringLiteral(",\n")) + QStringLiteral("\n}\n");
}

QString toList(const ReadSettings &settings)
{
    QStringList values;
    for (int position = 0; position < ParameterCount; ++position) {
        values << (settings[position] ? valueText(position, *settings[position])
                                      : QStringLiteral("?"));
    }
    // parseList() refuses a "?", so a list from an incomplete reading cannot be passed back as
    // settings to write.
    return values.join(u',');
}

QJsonValue toJsonValue(const ReadSettings &settings)
{
    QJsonObject object;
    for (int position = 0; position < ParameterCount; ++position) {
        // A default QJsonValue is null, so a setting that did not arrive keeps its key in the
        // object.
        QJsonValue value;
        if (settings[position]) {
            value = position == ReLockAfterStop ? QJsonValue(*settings[position] != 0)
                                                : QJsonValue(int(*settings[position]));
        }
        object.insert(names()[position], value);
    }
    return object;
}

ReadSettings asRead(const UnitParameters &settings)
{
    ReadSettings read;
    for (int position = 0; position < ParameterCount; ++position)
        read[position] = settings[position];
    return read;
}

QStringList missing(const ReadSettings &settings)
{
    // This local list hides the function names(), hence the qualified call in the loop.
    QStringList names;
    for (int position = 0; position < ParameterCount; ++position) {
        if (!settings[position])
            names << SettingsText::names()[position];
    }
    return names;
}

QStringList differences(const UnitParameters &written, const ReadSettings &readBack)
{
    QStringList sentences;
    for (int position = 0; position < ParameterCount; ++position) {
        const QString &name = names()[position];
        const QString wrote = valueText(position, written[position]);
        // An absent value is reported and skipped here, since the comparison below dereferences
        // it.
        if (!readBack[position]) {
            sentences
                << QStringLiteral("%1: wrote %2, the unit did not send it back").arg(name, wrote);
            continue;
        }
        // The unit's flag counts as set from 1 up, as the window's check box shows it.
        const bool same = position == ReLockAfterStop
                              ? (*readBack[position] != 0) == (written[position] != 0)
                              : *readBack[position] == written[position];
        // For the flag, 1 written and 3 read back count as the same; for lock-delay they would
        // give a sentence.
        if (!same) {
            sentences << QStringLiteral("%1: wrote %2, the unit holds %3")
                             .arg(name, wrote, valueText(position, *readBack[position]));
        }
    }
    return sentences;
}

} // namespace SettingsText
