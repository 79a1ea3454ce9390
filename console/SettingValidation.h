#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// Checks one setting field before anything is sent to the unit.
struct SettingCheck
{
    enum Verdict
    {
        Valid,        // value is the byte to send
        NotAnInteger, // not a number, or a leading number beyond the 32-bit range
        NotAByte,     // a number, but outside 0 to 255
        TwoReadings,  // the text reads as one number from its start and another as a whole
    };
    Verdict verdict;
    qint32 value; // the field's leading number rounded half to even; meaningful when Valid
};

// The value sent is the text's leading number rounded half to even (12.5 -> 12, 13.5 -> 14);
// the whole text must also read as a number in the user's locale, both must lie in 0..255, and
// they must be the same number, or differ only by a fraction the leading number stopped short of
// ("12,5" in German is 12 from its start and 12.5 as a whole): the byte sent is always the
// number the field shows. "0,255" in English (0 from its start, 255 as a whole) is refused.
SettingCheck checkSetting(const QString &text, const QLocale &locale = QLocale());

// The message for a verdict other than Valid.
QString settingMessage(SettingCheck::Verdict verdict);

// The message for a re-lock flag that neither the unit nor the user has set.
QString reLockUnknownMessage();
