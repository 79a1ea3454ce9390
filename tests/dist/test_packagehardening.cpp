#include <QtTest>

#include <QRegularExpression>

#include "ExtractedPackage.h"

// The programs in the Debian package are built with Debian's hardening flags, read from the
// binaries as shipped: position-independent, relocations read-only and bound at start (-z relro,
// -z now), stack protector, and the fortified libc calls.
class PackageHardeningTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hardened_data();
    void hardened();
    void libcCallsFortified();

private:
    QString readElf(const QString &file, const QStringList &options);

    ExtractedPackage m_package;
};

namespace {

QStringList shippedBinaries()
{
    QStringList binaries{QStringLiteral("/usr/bin/ombrel"), QStringLiteral("/usr/bin/ombrel-cli"),
                         QStringLiteral("/usr/bin/ombrel-unit")};
#ifdef OMBREL_DIST_HAS_HELP_MODULE
    binaries << QStringLiteral("/usr/lib/ombrel/ombrel-help");
#endif
    return binaries;
}

} // namespace

void PackageHardeningTest::initTestCase()
{
    QString problem;
    QVERIFY2(m_package.extract(&problem), qPrintable(problem));
}

QString PackageHardeningTest::readElf(const QString &file, const QStringList &options)
{
    QString output;
    const int status =
        runTool(QStringLiteral("readelf"),
                QStringList(options) << QStringLiteral("-W") << m_package.path(file), &output);
    if (status != 0)
        qWarning("readelf %s: %s", qPrintable(file), qPrintable(output));
    return output;
}

void PackageHardeningTest::hardened_data()
{
    QTest::addColumn<QString>("file");

    for (const QString &file : shippedBinaries())
        QTest::newRow(qPrintable(file)) << file;
}

void PackageHardeningTest::hardened()
{
    QFETCH(QString, file);

    // Position-independent: a program is a shared object, loaded anywhere.
    const QString header = readElf(file, {QStringLiteral("--file-header")});
    QVERIFY2(header.contains(QRegularExpression(QStringLiteral("Type:\\s+DYN "))),
             qPrintable(header));

    // -z relro: the relocated data is made read-only after start.
    const QString segments = readElf(file, {QStringLiteral("--program-headers")});
    QVERIFY2(segments.contains(QStringLiteral("GNU_RELRO")), qPrintable(segments));

    // -z now: every symbol is bound at start, so all of it can be read-only.
    const QString dynamic = readElf(file, {QStringLiteral("--dynamic")});
    const QRegularExpression bindNow(
        QStringLiteral("\\(FLAGS\\)\\s+.*\\bBIND_NOW\\b|\\(FLAGS_1\\)\\s+Flags:.*\\bNOW\\b"));
    QVERIFY2(bindNow.match(dynamic).hasMatch(), qPrintable(dynamic));

    // -fstack-protector-strong: functions with buffers check their canary.
    const QString symbols = readElf(file, {QStringLiteral("--dyn-syms")});
    QVERIFY2(symbols.contains(QStringLiteral(" __stack_chk_fail")),
             qPrintable(file + QStringLiteral(" imports no __stack_chk_fail")));
}

void PackageHardeningTest::libcCallsFortified()
{
    // -D_FORTIFY_SOURCE: libc calls whose buffer sizes the compiler knows go through the
    // checking variants (__read_chk, __memcpy_chk ...). Not every program makes such a call, so
    // the package as a whole is asked for one.
    const QRegularExpression checked(QStringLiteral(" (__(?!stack_chk_fail)\\w+_chk)\\b"));
    QStringList found;
    for (const QString &file : shippedBinaries()) {
        const QString symbols = readElf(file, {QStringLiteral("--dyn-syms")});
        for (const QRegularExpressionMatch &match : checked.globalMatch(symbols))
            found << match.captured(1);
    }
    QVERIFY2(!found.isEmpty(), "no fortified libc call in any shipped program");
}

QTEST_GUILESS_MAIN(PackageHardeningTest)
#include "test_packagehardening.moc"
