/*
 * Checks the reading of numbers from text, their rounding to 16 and 32 bits, and their writing as
 * plain decimal text. Two readings are set against each other: LeadingNumber() uses what it can
 * from the start of a text and gives 0 when there is nothing, while WholeTextNumber() follows a
 * given locale and throws ConversionError unless the whole text is a number. The functions ending
 * in _data fill the tables from which the test functions of the same name fetch one row per run.
 * Some tests change the default locale, which the whole process shares, so it is saved before the
 * first test and put back after each one.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "common/NumberText.h"

class NumberTextTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void leadingNumber_data();
    void leadingNumber();
    void leadingNumberOverflowIsInfinite();
    void wholeTextNumber_data();
    void wholeTextNumber();
    void roundHalfEven_data();
    void roundHalfEven();
    void roundHalfEvenOverflow_data();
    void roundHalfEvenOverflow();
    void floorAndDecimalText();

private:
    // The default locale as it was before the first test.
    QLocale m_defaultLocale;
};

void NumberTextTest::initTestCase()
{
    // A QLocale built without arguments copies the current default, so this must run before any
    // test sets another.
    m_defaultLocale = QLocale();
}

// Runs after every test function, passed or failed: a test that sets the default locale never
// leaves it to the next one.
void NumberTextTest::cleanup()
{
    QLocale::setDefault(m_defaultLocale);
}

void NumberTextTest::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("plain") << "42" << 42.0;
    // Blanks are dropped before the digits are read, so the pieces join: 1, 2 and 3 become 123.
    QTest::newRow("blanks inside") << " 1 2\t3\n" << 123.0;
    QTest::newRow("trailing letters") << "4abc" << 4.0;
    QTest::newRow("fraction") << "12.5" << 12.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("negative") << "-7" << -7.0;
    QTest::newRow("plus sign") << "+3" << 3.0;
    QTest::newRow("signed point") << "-.25x" << -0.25;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("negative exponent") << "25E-1" << 2.5;
    // An 'e' counts only with digits after it; otherwise the number ends in front of it and 7
    // remains.
    QTest::newRow("exponent without digits") << "7e" << 7.0;
    QTest::newRow("exponent sign without digits") << "7e+" << 7.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("comma stops") << "12,5" << 12.0;
    // After &H the digits are hexadecimal: 1 * 16 + 15 = 31.
    QTest::newRow("hex") << "&H1F" << 31.0;
    QTest::newRow("hex lower case") << "&hff" << 255.0;
    QTest::newRow("hex stops at non-digit") << "&H1G" << 1.0;
    // After &O they are octal: 1 * 8 + 7 = 15. In the next row 8 is no octal digit, so the reading
    // ends with 7.
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("octal stops at 8") << "&O78" << 7.0;
    // Where no digits can be read the result is 0 and not an error, so a caller cannot tell such a
    // text from "0".
    QTest::newRow("ampersand alone") << "&" << 0.0;
    QTest::newRow("hex without digits") << "&H" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    // Too large for 32 bits, yet kept exactly, since the result is a double.
    QTest::newRow("huge") << "99999999999" << 99999999999.0;
    // Every blank the whole-text reading skips goes, wherever it stands.
    QTest::newRow("no-break space") << QStringLiteral("\u00a012") << 12.0;
    QTest::newRow("narrow no-break space") << QStringLiteral("\u202f12") << 12.0;
    QTest::newRow("ideographic space") << QStringLiteral("\u300012") << 12.0;
    QTest::newRow("figure space inside") << QStringLiteral("1\u20072") << 12.0;
    QTest::newRow("vertical tab") << "\v12" << 12.0;
    QTest::newRow("form feed") << "\f12" << 12.0;
    QTest::newRow("next line") << QStringLiteral("\u008512") << 12.0;
    // The blank goes even between the sign and its digit, which leaves "-7".
    QTest::newRow("no-break space before a sign") << QStringLiteral("-\u00a07") << -7.0;
    // U+200B does not count as a blank, so it stays, stops the reading before the first digit and
    // gives 0.
    QTest::newRow("zero-width space is no blank") << QStringLiteral("\u200b12") << 0.0;
}

void NumberTextTest::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(LeadingNumber(text), expected);
}

void NumberTextTest::leadingNumberOverflowIsInfinite()
{
    // The largest double is about 1.8e308. A larger number becomes infinite here and does not
    // throw.
    QVERIFY(std::isinf(LeadingNumber(QStringLiteral("1e999"))));
    QVERIFY(LeadingNumber(QStringLiteral("-1e999")) < 0);
    // The decimal separator is '.', whatever the user's locale says.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // In German '.' groups digits and ',' marks the fraction, so a reading that followed the
    // default locale would not give 12.5.
    QCOMPARE(LeadingNumber(QStringLiteral("12.5")), 12.5);
}

void NumberTextTest::wholeTextNumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // The rows that are not valid carry 0.0 only to fill the column; the exception comes before
    // any comparison with it.
    QTest::addColumn<double>("expected");

    QTest::newRow("en plain") << "en_US"
                              << "255" << true << 255.0;
    QTest::newRow("en blanks around") << "en_US"
                                      << " 7 " << true << 7.0;
    QTest::newRow("en fraction") << "en_US"
                                 << "12.5" << true << 12.5;
    QTest::newRow("en thousands") << "en_US"
                                  << "1,000" << true << 1000.0;
    // In en_US the comma groups thousands, and one digit after it makes no group, so the text is
    // rejected. LeadingNumber() stops at the comma and gives 12.
    QTest::newRow("en comma fraction") << "en_US"
                                       << "12,5" << false << 0.0;
    QTest::newRow("en negative") << "en_US"
                                 << "-1" << true << -1.0;
    QTest::newRow("en exponent") << "en_US"
                                 << "1e10" << true << 1e10;
    // LeadingNumber() gives 4 for the same text; here the letters make the whole text invalid.
    QTest::newRow("en trailing letters") << "en_US"
                                         << "4abc" << false << 0.0;
    QTest::newRow("en letters") << "en_US"
                                << "abc" << false << 0.0;
    QTest::newRow("en empty") << "en_US"
                              << "" << false << 0.0;
    QTest::newRow("en blanks only") << "en_US"
                                    << "   " << false << 0.0;
    QTest::newRow("de comma fraction") << "de_DE"
                                       << "12,5" << true << 12.5;
    // The '.' groups in German, so this is one thousand and not 1.
    QTest::newRow("de point is grouping") << "de_DE"
                                          << "1.000" << true << 1000.0;
    QTest::newRow("de plain") << "de_DE"
                              << "200" << true << 200.0;
}

void NumberTextTest::wholeTextNumber()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);

    // Both ways out are checked against the row: a returned value needs a valid row, an exception
    // an invalid one.
    try {
        const double value = WholeTextNumber(text, QLocale(locale));
        QVERIFY2(valid, "a text that is not a number was accepted");
        QCOMPARE(value, expected);
    } catch (const ConversionError &error) {
        QVERIFY2(!valid, "a number was rejected");
        QCOMPARE(error.kind(), ConversionError::NotANumber);
    }
}

void NumberTextTest::roundHalfEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("expected");

    // A half goes to the even neighbour: 2.5 to 2 but 3.5 to 4. Rounding halves up would give 3
    // and 4, cutting them off 2 and 3, so the two rows together rule out both.
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("-3.5") << -3.5 << -4;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("12.5") << 12.5 << 12;
    QTest::newRow("13.5") << 13.5 << 14;
    QTest::newRow("2.4999") << 2.4999 << 2;
    QTest::newRow("2.5001") << 2.5001 << 3;
    // 60 / 1.4 is about 42.86 and goes up to 43; 255 / 1.4 is about 182.14 and goes down to 182.
    QTest::newRow("60/1.4") << 60 / 1.4 << 43;
    QTest::newRow("255/1.4") << 255 / 1.4 << 182;
    QTest::newRow("16-bit top") << 32767.4 << 32767;
    QTest::newRow("16-bit bottom") << -32768.0 << -32768;
}

void NumberTextTest::roundHalfEven()
{
    QFETCH(double, x);
    QFETCH(int, expected);
    QCOMPARE(int(RoundHalfEven16(x)), expected);
    QCOMPARE(RoundHalfEven32(x), expected);
}

void NumberTextTest::roundHalfEvenOverflow_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("fits16");
    QTest::addColumn<bool>("fits32");

    // The range applies to the rounded value. 32767.5 goes to the even 32768, one too many for 16
    // bits, while -32768.5 goes to the even -32768, which just fits.
    QTest::newRow("32767.5 rounds up") << 32767.5 << false << true;
    QTest::newRow("-32768.5 rounds to even") << -32768.5 << true << true;
    QTest::newRow("-32769") << -32769.0 << false << true;
    // The 32-bit range is lopsided: 2^31 is one above its top, 2147483647, but -2^31 is its lowest
    // value.
    QTest::newRow("2^31") << 2147483648.0 << false << false;
    QTest::newRow("-2^31") << -2147483648.0 << false << true;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << false;
    // Comparisons with NaN are false, so a test for "too small or too large" alone would let it
    // through. It has to count as an overflow too.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << false;
}

void NumberTextTest::roundHalfEvenOverflow()
{
    QFETCH(double, x);
    QFETCH(bool, fits16);
    QFETCH(bool, fits32);

    // Turns the exception into a value that can be compared with the table: false for an overflow,
    // true when round() returns. The auto parameter lets it take the lambdas of both widths.
    auto fits = [](auto round) {
        try {
            round();
            return true;
        } catch (const ConversionError &error) {
            return error.kind() == ConversionError::Overflow ? false : true;
        }
    };
    QCOMPARE(fits([x] { return RoundHalfEven16(x); }), fits16);
    QCOMPARE(fits([x] { return RoundHalfEven32(x); }), fits32);
}

void NumberTextTest::floorAndDecimalText()
{
    // 2.2 has no exact binary form. Had the product come out a hair below 132, Floor() would have
    // given 131.
    QCOMPARE(Floor(60 * 2.2), 132.0);
    QCOMPARE(Floor(255 * 2.2), 561.0);
    // Floor() goes towards minus infinity; cutting off the fraction would give 0.
    QCOMPARE(Floor(-0.5), -1.0);
    QCOMPARE(DecimalText(7), QStringLiteral("7"));
    QCOMPARE(DecimalText(-1), QStringLiteral("-1"));
    QCOMPARE(DecimalText(0), QStringLiteral("0"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(DecimalText(12345), QStringLiteral("12345")); // no separators in any locale
}

QTEST_GUILESS_MAIN(NumberTextTest)
#include "test_numbertext.moc"
