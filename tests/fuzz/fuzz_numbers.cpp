// LeadingNumber, WholeTextNumber and RoundHalfEven on arbitrary text.

#include <QLocale>

#include <cmath>

#include "common/NumberText.h"
#include "FuzzInput.h"

namespace {

void checkRoundHalfEven(double x)
{
    try {
        const qint32 n = RoundHalfEven32(x);
        FUZZ_ASSERT(std::fabs(double(n) - x) <= 0.5);
        // At a tie both neighbours pass the distance check above, so parity decides: 2.5 must give
        // 2, since 3 is odd.
        if (std::fabs(double(n) - x) == 0.5)
            FUZZ_ASSERT(n % 2 == 0);
        const qint16 m = RoundHalfEven16(x);
        FUZZ_ASSERT(m == n);
    } catch (const ConversionError &error) {
        FUZZ_ASSERT(error.kind() == ConversionError::Overflow);
        // One check serves both conversions, as a value too large for 32 bits is also outside the
        // 16-bit range. Under the default rounding mode nearbyint takes ties to even, so 32767.5
        // may overflow (32768) but 32767.4 may not.
        FUZZ_ASSERT(!(std::nearbyint(x) >= -32768 && std::nearbyint(x) <= 32767));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    const QString text = input.rest();

    const double leading = LeadingNumber(text);
    // Infinity is let through here; NaN would also fail the equality below, being unequal to
    // itself.
    FUZZ_ASSERT(!std::isnan(leading));
    // Blanks, tabs and line breaks never change the leading number.
    QString spaced = text;
    // The middle position can split a number: "12" becomes "1 \t\n2" and must still read as 12.
    spaced.insert(spaced.size() / 2, QStringLiteral(" \t\n"));
    FUZZ_ASSERT(LeadingNumber(spaced) == leading);
    checkRoundHalfEven(leading);

    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        // Text may be refused with a ConversionError; only an accepted text has to be non-blank
        // and give a finite value.
        try {
            const double whole = WholeTextNumber(text, locale);
            FUZZ_ASSERT(std::isfinite(whole));
            FUZZ_ASSERT(!text.trimmed().isEmpty());
        } catch (const ConversionError &) {
        }
    }
    return 0;
}
