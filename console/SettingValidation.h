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
    };
    Verdict verdict;
    qint32 value; // the field's leading number rounded half to even; meaningful when Valid
};

// The value sent is the text's leading number rounded half to even (12.5 -> 12, 13.5 -> 14);
// the whole text must also read as a number in the user's locale, and both must lie in 0..255.
SettingCheck checkSetting(const QString &text, const QLocale &locale = QLocale());

// The message for a verdict other than Valid.
QString settingMessage(SettingCheck::Verdict verdict);
