/*
 * Rewrites characters a terminal would act on, or not show, as visible escapes. isHidden makes the
 * choice for both plain text and JSON, and also tells how many UTF-16 units the character takes;
 * the loops advance by that count, so a surrogate pair is never split.
 */
#include "EscapedText.h"

#include <QStringList>

namespace {

bool isControl(char16_t code)
{
    return code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0);
}

// A UTF-16 unit that is shown written out: a control character, a format character (a
// direction override, a zero-width joiner), a line or paragraph separator, or half of a pair
// that stands alone. A character outside the first plane counts by its whole code point.
bool isHidden(const QString &text, qsizetype at, qsizetype *units)
{
    const QChar c = text.at(at);
    *units = 1;
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, text.at(at + 1));
        *units = 2;
    }
    if (code < 0x10000 && isControl(char16_t(code)))
        return true;
    switch (QChar::category(code)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    // Reached only by a half without its partner, since a whole pair was combined above.
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}

QString unitEscape(char16_t unit)
{
    return QStringLiteral("\\u%1").arg(uint(unit), 4, 16, QLatin1Char('0'));
}

} // namespace

QString escaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        qsizetype units = 1;
        if (!isHidden(text, at, &units)) {
            shown += text.mid(at, units);
        } else if (const char16_t code = text.at(at).unicode(); isControl(code)) {
            // Two digits are enough, as isControl ends below 0xa0: ESC becomes \x1b.
            shown += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
        } else {
            for (qsizetype unit = at; unit < at + units; ++unit)
                shown += unitEscape(text.at(unit).unicode());
        }
        at += units;
    }
    return shown;
}

QString escapedLines(const QString &text)
{
    // Split first, because escaped() would turn each line break into \x0a.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = escaped(line);
    return lines.join(u'\n');
}

QByteArray escapedJson(const QByteArray &json)
{
    const QString text = QString::fromUtf8(json);
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        qsizetype units = 1;
        const char16_t code = text.at(at).unicode();
        const bool whitespace = code == u'\t' || code == u'\n' || code == u'\r';
        if (!whitespace && isHidden(text, at, &units)) {
            for (qsizetype unit = at; unit < at + units; ++unit)
                shown += unitEscape(text.at(unit).unicode());
        } else {
            shown += text.mid(at, units);
        }
        at += units;
    }
    return shown.toUtf8();
}
