/*
 * Reads a field's text twice, from its start and as a whole, and accepts a byte only when the two
 * readings agree. Any other text becomes a verdict, which the message functions put into words for
 * the user.
 */
#include "SettingValidation.h"

#include <cmath>

#include "common/NumberText.h"

SettingCheck checkSetting(const QString &text, const QLocale &locale)
{
    double leading = 0;
    qint32 value = 0;
    double whole = 0;
    try {
        leading = LeadingNumber(text);
        value = RoundHalfEven32(leading);
        whole = WholeTextNumber(text, locale);
    } catch (const ConversionError &) {
        return {SettingCheck::NotAnInteger, 0};
    }
    // The whole reading is tested unrounded, so 255.4 is refused although it rounds to 255.
    if (value < 0 || value > 255 || whole < 0 || whole > 255)
        return {SettingCheck::NotAByte, value};
    // Both are finite here. The leading number may stop at the locale's decimal separator and
    // drop the fraction, and nothing more.
    if (leading != whole && leading != std::trunc(whole))
        return {SettingCheck::TwoReadings, value};
    return {SettingCheck::Valid, value};
}

QString settingMessage(SettingCheck::Verdict verdict)
{
    // The other refusals share one message.
    if (verdict == SettingCheck::NotAByte)
        return QStringLiteral("Please enter 8 bit integer, 0 to 255");
    return QStringLiteral("Please enter Integers, in the range 0 to 255");
}

QString reLockUnknownMessage()
{
    return QStringLiteral("Re Lock after Stop did not arrive from the unit: tick or clear it, or "
                          "Get Parameters again");
}
