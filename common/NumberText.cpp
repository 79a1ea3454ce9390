#include "NumberText.h"

#include <cmath>
#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of one hexadecimal digit, or -1.
int hexDigitValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    const QChar lower = c.toLower();
    if (lower >= u'a' && lower <= u'f')
        return lower.unicode() - u'a' + 10;
    return -1;
}

// Reads "&H..." or "&O..." (blanks already removed): the digits of the radix as far as they go.
double radixInteger(const QString &text, int radix)
{
    double value = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0 || digit >= radix)
            break;
        value = value * radix + digit;
    }
    return value;
}

// Length of the longest prefix of text that forms a decimal number: [sign] digits [. digits]
// [e [sign] digits]. An exponent without digits is not part of the number.
qsizetype decimalPrefixLength(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

template <typename Int> Int roundHalfEven(double x)
{
    const double rounded = std::nearbyint(x); // the default rounding mode sends halves to even
    if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max()))
        throw ConversionError(ConversionError::Overflow, "overflow");
    return static_cast<Int>(rounded);
}

} // namespace

double LeadingNumber(const QString &text)
{
    // Every blank the whole-text reading skips around a number (no-break and other wide spaces,
    // vertical tab, form feed ...) goes, not only the plain ones, so that both readings see the
    // same digits.
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            compact += c;
    }

    if (compact.size() >= 2 && compact[0] == u'&') {
        const QChar kind = compact[1].toUpper();
        if (kind == u'H')
            return radixInteger(compact, 16);
        if (kind == u'O')
            return radixInteger(compact, 8);
    }

    const qsizetype length = decimalPrefixLength(compact);
    if (length == 0)
        return 0;
    bool ok = false;
    // The C locale reads '.' as the decimal point; on overflow it fails with an infinity, which
    // is the answer. Any other failure cannot happen on a prefix that was checked digit by digit,
    // and would read as no number.
    const double value = QLocale::c().toDouble(QStringView(compact).left(length), &ok);
    if (ok || std::isinf(value))
        return value;
    return 0;
}

double WholeTextNumber(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (ok && std::isfinite(value))
        return value;
    if (std::isinf(value))
        throw ConversionError(ConversionError::Overflow, "overflow");
    throw ConversionError(ConversionError::NotANumber, "not a number");
}

qint16 RoundHalfEven16(double x)
{
    return roundHalfEven<qint16>(x);
}

qint32 RoundHalfEven32(double x)
{
    return roundHalfEven<qint32>(x);
}

double Floor(double x)
{
    return std::floor(x);
}

QString DecimalText(qint64 n)
{
    return QString::number(n);
}
