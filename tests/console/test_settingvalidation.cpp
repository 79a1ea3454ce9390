// The check a setting field passes before Send Parameters sends anything: the byte sent is the
// number the field shows, read the same whichever blanks surround it, and a text that reads as
// two different numbers is refused.

#include <QtTest>

#include "console/SettingValidation.h"

class SettingValidationTest : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void messages();
};

namespace {

const QLocale Us(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);

} // namespace

void SettingValidationTest::check_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("sent"); // the byte sent when valid

    const int valid = SettingCheck::Valid;
    const int notInteger = SettingCheck::NotAnInteger;
    const int notByte = SettingCheck::NotAByte;
    const int twoReadings = SettingCheck::TwoReadings;

    // Plain numbers and the rounding rows.
    QTest::newRow("en 0") << Us << "0" << valid << 0;
    QTest::newRow("en 255") << Us << "255" << valid << 255;
    QTest::newRow("en blanks around 7") << Us << " 7 " << valid << 7;
    QTest::newRow("en 12.5 to even") << Us << "12.5" << valid << 12;
    QTest::newRow("en 13.5 to even") << Us << "13.5" << valid << 14;
    QTest::newRow("en 0000000255") << Us << "0000000255" << valid << 255;
    QTest::newRow("de 12,5 stops at the comma") << German << "12,5" << valid << 12;
    QTest::newRow("de 13,5 stops at the comma") << German << "13,5" << valid << 13;
    QTest::newRow("de 200") << German << "200" << valid << 200;

    // Every blank the whole-text reading skips: the number behind it is what is sent.
    const QList<std::pair<const char *, char16_t>> blanks = {
        {"no-break space", u'\u00a0'},
        {"narrow no-break space", u'\u202f'},
        {"ideographic space", u'\u3000'},
        {"figure space", u'\u2007'},
        {"em space", u'\u2003'},
        {"vertical tab", u'\v'},
        {"form feed", u'\f'},
        {"tab", u'\t'},
        {"line feed", u'\n'},
        {"carriage return", u'\r'},
        {"next line", u'\u0085'},
        {"line separator", u'\u2028'},
    };
    for (const auto &[name, blank] : blanks) {
        QTest::addRow("en %s before 12", name)
            << Us << QChar(blank) + QStringLiteral("12") << valid << 12;
        QTest::addRow("de %s after 200", name)
            << German << QStringLiteral("200") + QChar(blank) << valid << 200;
    }

    // Read as two different numbers: refused, never one of them sent.
    QTest::newRow("en 0,255") << Us << "0,255" << twoReadings << 0;
    QTest::newRow("en 0,200") << Us << "0,200" << twoReadings << 0;
    QTest::newRow("en 1,2 is no number") << Us << "1,2" << notInteger << 0;
    QTest::newRow("en 1,000 above a byte") << Us << "1,000" << notByte << 0;

    // Outside a byte, as a whole or from the start.
    QTest::newRow("en 256") << Us << "256" << notByte << 0;
    QTest::newRow("en 255.4") << Us << "255.4" << notByte << 0;
    QTest::newRow("en -0.4") << Us << "-0.4" << notByte << 0;
    QTest::newRow("en -1") << Us << "-1" << notByte << 0;
    QTest::newRow("de 255,4") << German << "255,4" << notByte << 0;
    QTest::newRow("de -0,4") << German << "-0,4" << notByte << 0;

    // Not numbers.
    QTest::newRow("en empty") << Us << "" << notInteger << 0;
    QTest::newRow("en letters") << Us << "abc" << notInteger << 0;
    QTest::newRow("en trailing letters") << Us << "12abc" << notInteger << 0;
    QTest::newRow("en blank inside") << Us << "1 2" << notInteger << 0;
    QTest::newRow("en hexadecimal") << Us << "&H10" << notInteger << 0;
    QTest::newRow("en en comma fraction") << Us << "12,5" << notInteger << 0;
    QTest::newRow("en beyond 32 bits") << Us << "4294967296" << notInteger << 0;
    QTest::newRow("en 9999999999") << Us << "9999999999" << notInteger << 0;
}

void SettingValidationTest::check()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(int, verdict);
    QFETCH(int, sent);

    const SettingCheck check = checkSetting(text, locale);
    QCOMPARE(int(check.verdict), verdict);
    if (verdict == SettingCheck::Valid)
        QCOMPARE(check.value, sent);
}

void SettingValidationTest::messages()
{
    const QString integers = QStringLiteral("Please enter Integers, in the range 0 to 255");
    QCOMPARE(settingMessage(SettingCheck::NotAnInteger), integers);
    QCOMPARE(settingMessage(SettingCheck::TwoReadings), integers);
    QCOMPARE(settingMessage(SettingCheck::NotAByte),
             QStringLiteral("Please enter 8 bit integer, 0 to 255"));
}

QTEST_GUILESS_MAIN(SettingValidationTest)
#include "test_settingvalidation.moc"
