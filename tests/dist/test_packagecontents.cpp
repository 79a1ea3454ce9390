/*
 * Unpacks the built Debian package once, then checks the unpacked tree without installing it. Qt
 * Test calls initTestCase() first, which fills m_package and m_menuEntry; the other tests rely on
 * both, and Qt Test skips them when it fails. A function ending in _data builds the rows on which
 * its namesake runs, and since it runs after initTestCase() it may read the package too. Contents
 * are read through Qt's own parsers, or through outside programs by way of runTool(), which
 * returns standard output and standard error as one text.
 */
#include <QtTest>

#include <QImageReader>
#include <QRegularExpression>
#include <QVersionNumber>
#include <QXmlStreamReader>

#include "common/BuiltInSettings.h"
#include "ExtractedPackage.h"

// The Debian package as a user gets it: the files it installs, what it depends on, and whether
// the desktop's own tools accept its menu entry and its software centre description.
class PackageContentsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installsFile_data();
    void installsFile();
    void dependsOnWhatItLinks_data();
    void dependsOnWhatItLinks();
    void passesDesktopValidator_data();
    void passesDesktopValidator();
    void menuEntry_data();
    void menuEntry();
    void menuEntryNamesInstalledFiles();
    void metainfoPointsAtTheProgram();
    void manPageRenders_data();
    void manPageRenders();
    void manPageCoversEveryUnitOption();
    void showsTheProjectVersion_data();
    void showsTheProjectVersion();

private:
    QString gzippedText(const QString &file);
    QString manPageText(const QString &page);

    // Its temporary folder goes away with it, so paths taken from it hold only while this test
    // object lives.
    ExtractedPackage m_package;
    // Values are kept unsplit, so list values still hold their semicolons. A key the file lacks
    // reads as an empty string.
    QMap<QString, QString> m_menuEntry;
};

namespace {

// These are paths as installed under /, so they go through m_package.path() before a file is
// opened. The metainfo and desktop paths also serve as expected values in
// metainfoPointsAtTheProgram().
const QString MetainfoFile =
    QStringLiteral("/usr/share/metainfo/example.quorvale.ombrel.metainfo.xml");
const QString DesktopFile = QStringLiteral("/usr/share/applications/ombrel.desktop");
const QString DebianChangelog = QStringLiteral("/usr/share/doc/ombrel/changelog.Debian.gz");

// The keys of a desktop file's [Desktop Entry] group.
QMap<QString, QString> readDesktopEntry(const QString &fileName)
{
    QMap<QString, QString> entry;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group heading switches reading on or off. Without this, keys of a later group, such
        // as an action's Exec, would replace those of the main entry, since insert() overwrites. A
        // line is split at its first '=' only: "Exec=a --b=1" gives the key "Exec" and the value
        // "a --b=1".
        if (line.startsWith(u'['))
            inGroup = line == u"[Desktop Entry]";
        else if (inGroup && line.contains(u'='))
            entry.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return entry;
}

} // namespace

void PackageContentsTest::initTestCase()
{
    QString problem;
    QVERIFY2(m_package.extract(&problem), qPrintable(problem));
    m_menuEntry = readDesktopEntry(m_package.path(DesktopFile));
}

void PackageContentsTest::installsFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("iconSize"); // the pixel size of a PNG icon, 0 for other files

    // The path doubles as the row's name, so a failure names the missing file by itself.
    for (const char *file : {"/usr/bin/ombrel", "/usr/bin/ombrel-unit", "/usr/bin/ombrel-cli"})
        QTest::newRow(file) << QString::fromLatin1(file) << 0;
#ifdef OMBREL_DIST_HAS_HELP_MODULE
    // The help program is packaged only when its module is built; the help page and style below
    // are expected either way.
    QTest::newRow("help program") << QStringLiteral("/usr/lib/ombrel/ombrel-help") << 0;
#endif
    QTest::newRow("help page") << QStringLiteral("/usr/share/ombrel/help/index.html") << 0;
    QTest::newRow("help style") << QStringLiteral("/usr/share/ombrel/help/help.css") << 0;
    QTest::newRow("menu entry") << DesktopFile << 0;
    QTest::newRow("metainfo") << MetainfoFile << 0;
    QTest::newRow("copyright") << QStringLiteral("/usr/share/doc/ombrel/copyright") << 0;
    QTest::newRow("changelog") << DebianChangelog << 0;
    QTest::newRow("lintian overrides")
        << QStringLiteral("/usr/share/lintian/overrides/ombrel") << 0;
    QTest::newRow("man ombrel") << QStringLiteral("/usr/share/man/man1/ombrel.1.gz") << 0;
    QTest::newRow("man ombrel-unit") << QStringLiteral("/usr/share/man/man1/ombrel-unit.1.gz") << 0;
    QTest::newRow("man ombrel-cli") << QStringLiteral("/usr/share/man/man1/ombrel-cli.1.gz") << 0;
    QTest::newRow("svg icon") << QStringLiteral("/usr/share/icons/hicolor/scalable/apps/ombrel.svg")
                              << 0;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        // arg() fills both %1 marks: 48 gives ".../48x48/apps/ombrel.png", and the same 48 goes
        // along as the size the picture must have.
        QTest::addRow("%dx%d icon", size, size)
            << QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/ombrel.png").arg(size) << size;
    }
}

void PackageContentsTest::installsFile()
{
    QFETCH(QString, file);
    QFETCH(int, iconSize);

    const QFileInfo installed(m_package.path(file));
    QVERIFY2(installed.isFile(), qPrintable(file + QStringLiteral(" is not in the package")));
    QVERIFY(installed.size() > 0);
    // Checks the mode bits as unpacked: a program installed without its execute bit fails here
    // even though the file is present.
    if (file.startsWith(u"/usr/bin/") || file == u"/usr/lib/ombrel/ombrel-help")
        QVERIFY(installed.isExecutable());
    if (iconSize) {
        QImageReader icon(installed.filePath());
        // The picture must agree with its folder's name. format() is empty when the file can't be
        // read as an image, which fails here before the size is compared.
        QCOMPARE(icon.format(), QByteArray("png"));
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
    }
}

void PackageContentsTest::dependsOnWhatItLinks_data()
{
    QTest::addColumn<QString>("package");

    for (const char *package : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6",
                                "libqt6widgets6", "libqt6serialport6"})
        QTest::newRow(package) << QString::fromLatin1(package);
#ifdef OMBREL_DIST_HAS_HELP_MODULE
    QTest::newRow("libqt6webenginewidgets6") << QStringLiteral("libqt6webenginewidgets6");
#endif
}

void PackageContentsTest::dependsOnWhatItLinks()
{
    QFETCH(QString, package);

    // dpkg-shlibdeps writes each library's package with the lowest version it needs.
    const QString depends = m_package.field(QStringLiteral("Depends"));
    // The name must start the field or follow a comma, and be followed directly by its version:
    // "libc6 (>= 2.1)" matches, "libc6-dev (>= 2.1)" and a bare "libc6" don't. Escaping matters
    // for libstdc++6, whose plus signs would otherwise be repetition operators.
    const QRegularExpression withVersion(
        QStringLiteral("(^|, )%1 \\(>= [^)]+\\)").arg(QRegularExpression::escape(package)));
    QVERIFY2(withVersion.match(depends).hasMatch(), qPrintable(depends));
    // This looks at the whole field, not just the row's package: one development package among the
    // dependencies fails every row.
    QVERIFY2(!depends.contains(QStringLiteral("-dev")), qPrintable(depends));
}

void PackageContentsTest::passesDesktopValidator_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");

    QTest::newRow("desktop-file-validate")
        << QStringLiteral("desktop-file-validate") << QStringList() << DesktopFile;
    // With --no-net the result doesn't depend on whether the addresses in the description can be
    // reached.
    QTest::newRow("appstreamcli validate")
        << QStringLiteral("appstreamcli")
        << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")} << MetainfoFile;
}

void PackageContentsTest::passesDesktopValidator()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);

    QString output;
    // The file goes last, after the tool's own arguments; appending changes only this row's
    // fetched copy.
    const int status = runTool(tool, arguments << m_package.path(file), &output);
    // A status of -1 means the tool could not run. That fails the test rather than skipping it,
    // with a hint on how to get the tool.
    QVERIFY2(status >= 0, qPrintable(output + QStringLiteral(" (scripts/setup installs it)")));
    QVERIFY2(status == 0, qPrintable(output));
    if (tool == u"desktop-file-validate") // it passes files with warnings and hints
        QVERIFY2(output.isEmpty(), qPrintable(output));
}

void PackageContentsTest::menuEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("item");

    QTest::newRow("in Utility") << QStringLiteral("Categories") << QStringLiteral("Utility");
    for (const char *keyword : {"serial", "vehicle", "configuration"})
        QTest::addRow("keyword %s", keyword) << QStringLiteral("Keywords") << keyword;
}

void PackageContentsTest::menuEntry()
{
    QFETCH(QString, key);
    QFETCH(QString, item);

    // Splitting compares whole items, so "serial" isn't found inside a longer keyword. A closing
    // semicolon only adds an empty item.
    QVERIFY2(m_menuEntry.value(key).split(u';').contains(item), qPrintable(m_menuEntry.value(key)));
}

void PackageContentsTest::menuEntryNamesInstalledFiles()
{
    QVERIFY(!m_menuEntry.value(QStringLiteral("Comment")).isEmpty());
    // The whole Exec value is taken as a file name under /usr/bin, so adding arguments or a field
    // code such as %f to the entry would fail this check.
    const QString program = m_menuEntry.value(QStringLiteral("Exec"));
    QVERIFY(QFileInfo(m_package.path(QStringLiteral("/usr/bin/") + program)).isExecutable());
    // Icon is a theme name without folder or suffix: "ombrel" leads to "apps/ombrel.svg".
    const QString icon = m_menuEntry.value(QStringLiteral("Icon"));
    QVERIFY(QFileInfo::exists(
        m_package.path(QStringLiteral("/usr/share/icons/hicolor/scalable/apps/%1.svg").arg(icon))));
}

void PackageContentsTest::metainfoPointsAtTheProgram()
{
    QFile file(m_package.path(MetainfoFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QMap<QString, QString> found; // element, or element/type, -> its text
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Name and type are copied before readElementText(), which moves the reader on to the
        // element's end tag.
        const QString name = xml.name().toString();
        const QString type = xml.attributes().value(QStringLiteral("type")).toString();
        // A type attribute becomes part of the key: a url of type homepage is stored as
        // "url/homepage", an image without a type as "image". When a key comes up again, its last
        // text stays.
        if (name == u"id" || name == u"launchable" || name == u"image" || name == u"url" ||
            name == u"summary")
            found.insert(type.isEmpty() ? name : name + u'/' + type, xml.readElementText());
    }
    // Malformed XML also ends the loop above, so this check keeps the comparisons below from
    // working on half a file.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    // The file must be named after the id inside it: here the id has to be
    // "example.quorvale.ombrel".
    QCOMPARE(QFileInfo(MetainfoFile).fileName(), found.value("id") + ".metainfo.xml");
    QCOMPARE(QStringLiteral("/usr/share/applications/") + found.value("launchable/desktop-id"),
             DesktopFile);
    QVERIFY(!found.value("summary").isEmpty());
    QCOMPARE(found.value("url/homepage"), BuiltInSettings::SupportSiteHome);
    QVERIFY2(found.value("image").startsWith(BuiltInSettings::SupportSiteHome),
             qPrintable(found.value("image")));
}

// The exit code isn't looked at: if gzip fails, the text holds whatever it printed, and callers
// notice because the content they look for is absent.
QString PackageContentsTest::gzippedText(const QString &file)
{
    QString text;
    runTool(QStringLiteral("gzip"),
            {QStringLiteral("--decompress"), QStringLiteral("--stdout"), m_package.path(file)},
            &text);
    return text;
}

// Takes the name with its section, such as "ombrel.1", and returns the page's source, not the
// rendered page.
QString PackageContentsTest::manPageText(const QString &page)
{
    return gzippedText(QStringLiteral("/usr/share/man/man1/") + page + ".gz");
}

void PackageContentsTest::manPageRenders_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("ombrel.1") << QStringLiteral("ombrel.1") << QStringLiteral("OMBREL_COM");
    QTest::newRow("ombrel-unit.1")
        << QStringLiteral("ombrel-unit.1") << QStringLiteral("OMBREL_COM");
    QTest::newRow("ombrel-cli.1") << QStringLiteral("ombrel-cli.1") << QStringLiteral("OMBREL_COM");
}

void PackageContentsTest::manPageRenders()
{
    QFETCH(QString, page);
    QFETCH(QString, mentions);

    // Looks at the source first, so this much is checked even where man isn't installed and the
    // rest is skipped.
    QVERIFY(manPageText(page).contains(mentions));
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man is not installed here");
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Warnings about lines that don't fit depend on the width, and those about characters on the
    // locale, so both are fixed.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    man.setProcessEnvironment(environment);
    // --local-file makes man render the unpacked page by its path instead of searching the
    // installed manuals. The process is run directly because the warnings on standard error must
    // stay apart from the page, which runTool() would mix.
    man.start(QStringLiteral("man"),
              {QStringLiteral("--warnings"), QStringLiteral("--local-file"),
               m_package.path(QStringLiteral("/usr/share/man/man1/") + page + ".gz")});
    QVERIFY(man.waitForFinished(30000));
    const QString warnings = QString::fromUtf8(man.readAllStandardError());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    QCOMPARE(man.exitCode(), 0);
    QVERIFY(man.readAllStandardOutput().contains("SYNOPSIS"));
}

void PackageContentsTest::manPageCoversEveryUnitOption()
{
    QString help;
    // Runs the packaged program itself, so the option list compared is the one users see.
    QCOMPARE(runTool(m_package.path(QStringLiteral("/usr/bin/ombrel-unit")),
                     {QStringLiteral("--help")}, &help),
             0);
    // The page writes hyphens as \- so that they print as hyphens, not dashes.
    const QString page = manPageText(QStringLiteral("ombrel-unit.1"))
                             .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    // Matches an indented option at the start of a line, with or without a short form: "  -x,
    // --example <n>" captures "--example". Options mentioned later in a description line are
    // passed over.
    static const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z-]+)"),
                                           QRegularExpression::MultilineOption);
    int options = 0;
    for (const QRegularExpressionMatch &match : option.globalMatch(help)) {
        const QString name = match.captured(1);
        if (name == u"--help-all") // Qt's own options
            continue;
        ++options;
        QVERIFY2(page.contains(name),
                 qPrintable(name + QStringLiteral(" is not in ombrel-unit.1")));
    }
    // Guards against a change in the help's layout: if the pattern matched nothing, the loop would
    // check nothing and the test would pass.
    QVERIFY(options >= 10);
}

void PackageContentsTest::showsTheProjectVersion_data()
{
    QTest::addColumn<QString>("shown"); // the line or text that names the version
    QTest::addColumn<QString>("expected");

    const QString version = QStringLiteral(OMBREL_VERSION);
    // The package version adds the Debian revision: a project version of 1.2.3 is packaged as
    // 1.2.3-1.
    QTest::newRow("package") << m_package.field(QStringLiteral("Version")) << version + "-1";
    for (const char *program : {"ombrel", "ombrel-cli", "ombrel-unit"}) {
        QString output;
        // The exit code is ignored here, since the output becomes the row's shown text: a program
        // that fails to run shows up as a mismatch.
        runTool(m_package.path(QStringLiteral("/usr/bin/") + program), {"--version"}, &output);
        QTest::addRow("%s --version", program)
            << output << QStringLiteral("%1 %2\n").arg(QString::fromLatin1(program), version);
    }
    for (const char *page : {"ombrel.1", "ombrel-cli.1", "ombrel-unit.1"}) {
        // Takes the second quoted string of the page's first line. Cut at the quotes, '.TH X 1
        // "date" "ombrel 1.2.3"' has the date as piece 1, a blank as piece 2 and "ombrel 1.2.3" as
        // piece 3. The title line must therefore stay first and keep this order.
        QTest::addRow("%s", page) << manPageText(page).section(u'\n', 0, 0).section(u'"', 3, 3)
                                  << QStringLiteral("ombrel ") + version;
    }
    // The first two words of the topmost entry, as in "ombrel (1.2.3-1) unstable; ...".
    QTest::newRow("changelog") << gzippedText(DebianChangelog).section(u' ', 0, 1)
                               << QStringLiteral("ombrel (%1-1)").arg(version);

    QFile metainfo(m_package.path(MetainfoFile));
    QString newestRelease;
    if (metainfo.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&metainfo);
        // Stops at the first release that names a version, so the newest must be listed first. If
        // the file can't be read the text stays empty and the row fails.
        while (newestRelease.isEmpty() && !xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"release")
                newestRelease = xml.attributes().value(QStringLiteral("version")).toString();
        }
    }
    QTest::newRow("metainfo's newest release") << newestRelease << version;

    // The guide names the version as its readers speak of it: major and minor.
    QFile guide(m_package.path(QStringLiteral("/usr/share/ombrel/help/index.html")));
    QString footer;
    if (guide.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The first mention in the page counts, and the pattern takes dots too: a full stop right
        // after the number would be captured and break the comparison.
        static const QRegularExpression product(QStringLiteral("Tarrowin Config [0-9.]+"));
        footer = product.match(QString::fromUtf8(guide.readAll())).captured();
    }
    const QVersionNumber number = QVersionNumber::fromString(version);
    // Only two parts are expected: 1.2.3 gives "Tarrowin Config 1.2", so a patch release needs no
    // change to the guide.
    QTest::newRow("guide") << footer
                           << QStringLiteral("Tarrowin Config %1.%2")
                                  .arg(number.majorVersion())
                                  .arg(number.minorVersion());
}

void PackageContentsTest::showsTheProjectVersion()
{
    QFETCH(QString, shown);
    QFETCH(QString, expected);

    QCOMPARE(shown, expected);
}

// No test opens a window, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(PackageContentsTest)
#include "test_packagecontents.moc"
