#include "SettingValidation.h"

#include "common/NumberText.h"

SettingCheck checkSetting(const QString &text, const QLocale &locale)
{
    qint32 value = 0;
    double whole = 0;
    try {
        value = RoundHalfEven32(LeadingNumber(text));
        whole = WholeTextNumber(text, locale);
    } catch (const ConversionError &) {
        return {SettingCheck::NotAnInteger, 0};
    }
    if (value < 0 || value > 255 || whole < 0 || whole > 255)
        return {SettingCheck::NotAByte, value};
    return {SettingCheck::Valid, value};
}

QString settingMessage(SettingCheck::Verdict verdict)
{
    if (verdict == SettingCheck::NotAByte)
        return QStringLiteral("Please enter 8 bit integer, 0 to 255");
    return QStringLiteral("Please enter Integers, in the range 0 to 255");
}
