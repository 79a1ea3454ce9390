#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

// Conversions between the texts in the window's fields and numbers.

// Raised when a text is not a number, or a number does not fit the integer it is rounded to.
class ConversionError : public std::runtime_error
{
public:
    enum Kind
    {
        NotANumber,
        Overflow
    };
    ConversionError(Kind kind, const char *what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The number written at the start of a text. Blanks of every kind (spaces, no-break and other
// wide spaces, tabs, line breaks, vertical tabs, form feeds) are removed first;
// then a sign, digits, a '.' with fraction digits and an exponent are read as far as they go,
// whatever the user's locale. "&H1F" and "&O17" read as hexadecimal and octal integers
// (non-negative; the digits as far as they go). A text that does not begin with a number gives 0;
// a number too large for a double gives an infinity.
double LeadingNumber(const QString &text);

// The whole text, blanks around it aside, read as a number with the locale's decimal and
// thousands separators. Throws ConversionError(NotANumber) for anything else, the empty text
// included, and ConversionError(Overflow) for a number too large for a double.
double WholeTextNumber(const QString &text, const QLocale &locale = QLocale());

// x rounded to the nearest integer, an exact half going to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2). Throws ConversionError(Overflow) when the result does not fit.
qint16 RoundHalfEven16(double x);
qint32 RoundHalfEven32(double x);

// The largest integer not above x.
double Floor(double x);

// An integer as plain decimal digits, '-' in front when negative: 7 -> "7", -1 -> "-1".
QString DecimalText(qint64 n);
