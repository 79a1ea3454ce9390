#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QtGlobal>

// The console's words: every text the window's status line, speed displays and clock line show,
// in one place. The status texts of an exchange's end come from its ExchangeResult
// (ExchangeResult.h); these are the rest: what an exchange shows while it runs, the port's fate
// when nothing runs, and the speed displays.
namespace StatusText {

QString tryingToConnect();
QString downloading();
QString uploading();
QString receivingSpeed(qint32 cleared);
QString inputError();    // a setting field that is not a whole number 0 to 255
QString reLockUnknown(); // the re-lock flag neither downloaded nor set by the user
QString portLost(qint16 portNumber);
QString portClosed(qint16 portNumber);  // the port closed with nothing running
QString writeFailed(qint16 portNumber); // a write failed with nothing running

QString speed(qint16 mph);       // "60 mph"
QString frequency(qint64 hertz); // "132 Hz"

} // namespace StatusText

// The locale's long time format without its time-zone name.
QString longTimeFormatWithoutZone(const QLocale &locale);
// The clock line: the locale's long time without the time-zone name, two blanks, the locale's
// short date. The box shows its start, the time.
QString clockText(const QDateTime &now, const QLocale &locale = QLocale());
