/*
 * Turns what is known about a tty's hardware into findings: which adapter and driver stand behind
 * it, how long an FTDI chip holds bytes back, and whether ModemManager or a brltty udev rule may
 * take the adapter. The checks get a filled TtyFacts and return a verdict, a sentence on what was
 * seen and, where something can be done, advice; the optional ones return nothing when they do not
 * apply. The ModemManager and brltty checks also read the process list, udev's database and the
 * rules files, at the places SystemRoots gives. Files are only read here; changes are left to the
 * user as commands in the advice.
 */
#include "AdapterChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

#include "serial/DeviceHolders.h"

using Verdict = Finding::Verdict;

namespace {

// The drivers of the usual USB serial adapters, and the chips they drive.
const QMap<QString, QString> UsualDrivers = {
    {QStringLiteral("ftdi_sio"), QStringLiteral("FTDI")},
    {QStringLiteral("ch341"), QStringLiteral("CH340/CH341")},
    {QStringLiteral("pl2303"), QStringLiteral("Prolific PL2303")},
    {QStringLiteral("cp210x"), QStringLiteral("Silicon Labs CP210x")},
    {QStringLiteral("cdc_acm"), QStringLiteral("USB modem class, CDC ACM")},
};

// A budget the unit's replies must fit: the set-up reads a poll's reply 200 ms after sending it.
constexpr int LatencyProblemMs = 100;

bool isRunning(const QString &processRoot, const QString &program)
{
    const QList<RunningProcess> processes = runningProcesses(processRoot);
    return std::any_of(processes.cbegin(), processes.cend(),
                       [&](const RunningProcess &process) { return process.program == program; });
}

QString usbIds(const TtyFacts &facts)
{
    return facts.vendorId + u':' + facts.productId;
}

QString adapterName(const TtyFacts &facts)
{
    QString name = usbIds(facts);
    if (!facts.product.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(facts.product);
    if (!facts.manufacturer.isEmpty())
        name += QStringLiteral(" by %1").arg(facts.manufacturer);
    return name;
}

bool isPseudoTerminal(const QString &device)
{
    // canonicalFilePath() follows links, so a link to /dev/pts/3 counts too. It is empty for a
    // path that does not exist, which gives false.
    return QFileInfo(device).canonicalFilePath().startsWith(QStringLiteral("/dev/pts/"));
}

// A hexadecimal id without its leading zeros, as udev's PRODUCT variable writes it.
QString shortId(const QString &id)
{
    QString text = id;
    // The last digit stays: "0403" becomes "403", and "0000" becomes "0" instead of an empty text.
    while (text.size() > 1 && text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

bool ruleTakes(const QString &line, const TtyFacts &facts)
{
    const QString rule = line.trimmed();
    if (rule.isEmpty() || rule.startsWith(u'#'))
        return false;
    // For 0403:6001 this looks for PRODUCT}=="403/6001/ in the rule. The opening quote and the
    // closing slash bound the two ids, so neither matches as a part of a longer one. Case is
    // ignored because hexadecimal digits may be written either way.
    const QRegularExpression product(QStringLiteral("PRODUCT\\}==\"%1/%2/")
                                         .arg(shortId(facts.vendorId), shortId(facts.productId)),
                                     QRegularExpression::CaseInsensitiveOption);
    if (product.match(rule).hasMatch())
        return true;
    // ATTR and ATTRS both fit, and 0* accepts the id with or without leading zeros: for vendor
    // 0403, "0403" and "403" match, but "10403" does not.
    const auto names = [&](const QString &attribute, const QString &id) {
        return QRegularExpression(
                   QStringLiteral("ATTRS?\\{%1\\}==\"0*%2\"").arg(attribute, shortId(id)),
                   QRegularExpression::CaseInsensitiveOption)
            .match(rule)
            .hasMatch();
    };
    // Both ids must be on the line, as a vendor id alone would also fit that vendor's other
    // products.
    return names(QStringLiteral("idVendor"), facts.vendorId) &&
           names(QStringLiteral("idProduct"), facts.productId);
}

} // namespace

// The cases build on each other: no hardware entry, no driver, no UART, a port of the computer,
// and last a USB device. Each one returns, so the later texts can rely on a driver being there,
// and changing the order would change the answers.
Finding adapterFinding(const QString &device, const TtyFacts &facts)
{
    if (!facts.listed || !facts.hasDevice) {
        if (isPseudoTerminal(device))
            return {Finding::Check::Adapter, Verdict::Note,
                    QStringLiteral("%1 is a pseudo-terminal: a program, such as ombrel-unit, "
                                   "plays the other end of the line.")
                        .arg(device),
                    QString()};
        return {Finding::Check::Adapter, Verdict::Note,
                QStringLiteral("The kernel lists no serial port hardware for %1, so there is "
                               "nothing to say about its adapter.")
                    .arg(device),
                QString()};
    }
    if (facts.driver.isEmpty())
        return {Finding::Check::Adapter, Verdict::Problem,
                QStringLiteral("No driver is bound to %1.").arg(device),
                QStringLiteral("Plug the adapter in again; if that does not help, it needs a "
                               "driver this system does not have.")};
    // A name can have a driver and still no hardware: the kernel's 8250 driver may make ttyS names
    // for ports that are not there, and a UART type of 0 marks them. This has to come before the
    // next test, which would report such a name as a working port. USB devices are left out
    // because their type is not used here.
    if (!facts.usb && facts.uartType == 0)
        return {Finding::Check::Adapter, Verdict::Problem,
                QStringLiteral("%1 is only a name: the kernel found no serial port hardware "
                               "behind it.")
                    .arg(device),
                QStringLiteral("Plug in the cable's USB adapter, or choose the COM number of a "
                               "port there is: ombrel-cli ports lists them.")};
    if (!facts.usb)
        return {Finding::Check::Adapter, Verdict::Ok,
                QStringLiteral("%1 is a serial port of the computer itself (driver %2).")
                    .arg(device, facts.driver),
                QString()};
    // The whole driver name must match a key. One arg() call fills all the places at once, so a
    // percent sign in the product text the device supplies is not taken for a placeholder.
    if (const auto chip = UsualDrivers.constFind(facts.driver); chip != UsualDrivers.cend())
        return {Finding::Check::Adapter, Verdict::Ok,
                QStringLiteral("%1 is the USB serial adapter %2, driver %3 (%4).")
                    .arg(device, adapterName(facts), facts.driver, chip.value()),
                QString()};
    return {Finding::Check::Adapter, Verdict::Note,
            QStringLiteral("%1 is the USB device %2, driver %3, which is not one of the usual "
                           "serial adapter drivers (%4).")
                .arg(device, adapterName(facts), facts.driver,
                     UsualDrivers.keys().join(QStringLiteral(", "))),
            QStringLiteral("If the line stays silent, try an adapter with an FTDI, CH340, PL2303 "
                           "or CP210x chip.")};
}

Finding adapterWithoutPortFinding(const TtyFacts &facts)
{
    return {Finding::Check::Adapter, Verdict::Problem,
            QStringLiteral("The USB serial adapter %1 is plugged in, but the kernel made no serial "
                           "port of it.")
                .arg(adapterName(facts)),
            QStringLiteral("Plug it in again. If its port comes and goes at once, another "
                           "program takes the adapter from its driver, as a brltty rule does; if "
                           "it never comes, this system lacks its driver.")};
}

std::optional<Finding> latencyFinding(const TtyFacts &facts)
{
    if (!facts.latencyTimerMs)
        return std::nullopt;
    const int latency = *facts.latencyTimerMs;
    const QString seen = QStringLiteral("The FTDI adapter holds the bytes it receives up to %1 ms "
                                        "(its latency timer) before passing them on.")
                             .arg(latency);
    // A timer of 16 ms gives a Note, and 100 ms is already a Problem: bytes held that long use up
    // half of the 200 ms after which the reply is read.
    if (latency >= LatencyProblemMs)
        return Finding{
            Finding::Check::LatencyTimer, Verdict::Problem,
            seen + QStringLiteral(" The unit's answer to a poll is read 200 ms after "
                                  "the poll, so it may come too late."),
            QStringLiteral("Set it to 16 ms: echo 16 | sudo tee %1").arg(facts.latencyTimerPath)};
    return Finding{Finding::Check::LatencyTimer, Verdict::Note, seen,
                   QStringLiteral("Nothing to do: the unit's answers have 200 ms. To pass bytes on "
                                  "sooner: echo 1 | sudo tee %1")
                       .arg(facts.latencyTimerPath)};
}

// The ids go in unshortened, unlike in ruleTakes(), because udev compares ATTRS values as text:
// "403" would not match an idVendor of "0403".
QString modemManagerIgnoreRule(const TtyFacts &facts)
{
    return QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", "
                          "ENV{ID_MM_DEVICE_IGNORE}=\"1\"")
        .arg(facts.vendorId, facts.productId);
}

std::optional<Finding> modemManagerFinding(const TtyFacts &facts, const SystemRoots &roots)
{
    if (!facts.usb)
        return std::nullopt;
    if (!isRunning(roots.proc, QStringLiteral("ModemManager")))
        return Finding{Finding::Check::ModemManager, Verdict::Ok,
                       QStringLiteral("ModemManager is not running."), QString()};

    // udev keeps one file for each device, named by its kind and numbers, such as c188:0 for
    // character device 188:0. The E: lines in it are properties set for the device, so this shows
    // what took effect when the rules ran, not what the rules files say now. That is why the
    // advice ends with plugging the adapter in again.
    QFile data(roots.udevData + QStringLiteral("/c%1:%2").arg(facts.major).arg(facts.minor));
    bool ignored = false;
    // A negative major skips the look-up, and a file that cannot be opened leaves ignored false as
    // well; both end in the Problem below.
    if (facts.major >= 0 && data.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The whole line is compared once its line end is trimmed, so a value other than 1 does
        // not count.
        while (!data.atEnd() && !ignored)
            ignored = data.readLine().trimmed() == "E:ID_MM_DEVICE_IGNORE=1";
    }
    if (ignored)
        return Finding{Finding::Check::ModemManager, Verdict::Ok,
                       QStringLiteral("ModemManager is running, and udev tells it to leave this "
                                      "adapter alone."),
                       QString()};
    return Finding{
        Finding::Check::ModemManager, Verdict::Problem,
        QStringLiteral("ModemManager is running, and nothing tells it to leave this adapter "
                       "alone: it may send AT commands to the unit and hold the port for seconds "
                       "after the adapter is plugged in."),
        QStringLiteral("Put this line in /etc/udev/rules.d/99-ombrel.rules: %1, then run sudo "
                       "udevadm control --reload and plug the adapter in again.")
            .arg(modemManagerIgnoreRule(facts))};
}

// Gathers the brltty rules files by name, then searches their lines for one that takes the
// adapter. The first such line ends the search with a Problem that names its file. With no rules
// file at all, brltty counts as not installed; its process is not looked for, since the udev rule
// is what matters here.
std::optional<Finding> brlttyFinding(const TtyFacts &facts, const SystemRoots &roots)
{
    if (!facts.usb)
        return std::nullopt;
    // A file in an earlier folder replaces one of the same name in a later one.
    QMap<QString, QString> rulesFiles; // name -> path
    for (const QString &folder : roots.udevRules) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*brltty*.rules")}, QDir::Files);
        for (const QFileInfo &file : files) {
            // The first file of a name wins, so the order of roots.udevRules must be the order of
            // precedence. An edited copy in an earlier folder then hides the original, which the
            // advice below relies on.
            if (!rulesFiles.contains(file.fileName()))
                rulesFiles.insert(file.fileName(), file.filePath());
        }
    }
    if (rulesFiles.isEmpty())
        return Finding{Finding::Check::Brltty, Verdict::Ok,
                       QStringLiteral("brltty, the braille display reader, is not installed."),
                       QString()};
    // Iterating a QMap gives its values, here the paths, in the order of their keys, the file
    // names.
    for (const QString &path : rulesFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!file.atEnd()) {
            // ruleTakes() turns down comment lines, so a rule put behind a # as advised is not
            // reported again.
            if (!ruleTakes(QString::fromUtf8(file.readLine()), facts))
                continue;
            return Finding{
                Finding::Check::Brltty, Verdict::Problem,
                QStringLiteral("brltty is installed, and its udev rule in %1 takes this adapter "
                               "(%2) for a braille display: the port vanishes right after the "
                               "adapter is plugged in.")
                    .arg(path, usbIds(facts)),
                QStringLiteral("Keep brltty, a blind user's screen reader, and stop only this "
                               "rule: copy %1 to /etc/udev/rules.d/, put a # before its lines "
                               "for %2 there, run sudo udevadm control --reload and plug the "
                               "adapter in again.")
                    .arg(path, usbIds(facts))};
        }
    }
    return Finding{Finding::Check::Brltty, Verdict::Ok,
                   QStringLiteral("brltty is installed, and its udev rules leave this adapter "
                                  "(%1) alone.")
                       .arg(usbIds(facts)),
                   QString()};
}
