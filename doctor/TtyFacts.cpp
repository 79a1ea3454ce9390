/*
 * Reads from sysfs what the kernel knows about a tty and the USB adapter behind it, and finds USB
 * serial adapters that have no tty. Missing files are not errors: firstLine() gives an empty text,
 * and the field concerned keeps its default. The sysfs folder is a parameter, so both searches
 * work on a copied tree as well.
 */
#include "TtyFacts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

// The USB device's ids and names in a sysfs folder that has them.
void readUsbIds(const QString &folder, TtyFacts *facts)
{
    facts->usb = true;
    facts->vendorId = firstLine(folder + QStringLiteral("/idVendor")).toLower();
    facts->productId = firstLine(folder + QStringLiteral("/idProduct")).toLower();
    facts->product = firstLine(folder + QStringLiteral("/product"));
    facts->manufacturer = firstLine(folder + QStringLiteral("/manufacturer"));
}

bool hasTty(const QString &usbDevice)
{
    QDirIterator entries(usbDevice, QDir::Dirs | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        // Only the last part of the path counts. ttyUSB ports have a folder of that name, while
        // others sit in a folder called tty. Links to folders are not followed, which keeps the
        // search inside this device.
        const QString name = entries.next().section(u'/', -1);
        if (name == u"tty" || name.startsWith(QStringLiteral("ttyUSB")) ||
            name.startsWith(QStringLiteral("ttyACM")))
            return true;
    }
    return false;
}

} // namespace

TtyFacts readTtyFacts(const QString &sysfs, const QString &ttyName)
{
    TtyFacts facts;
    if (ttyName.isEmpty())
        return facts;
    const QString tty = sysfs + QStringLiteral("/class/tty/") + ttyName;
    if (!QFileInfo::exists(tty))
        return facts;
    facts.listed = true;

    const QStringList number = firstLine(tty + QStringLiteral("/dev")).split(u':');
    // The file holds "major:minor", such as "188:0". Both parts must be numbers, or neither is
    // stored.
    if (number.size() == 2) {
        bool majorRead = false;
        bool minorRead = false;
        const int major = number[0].toInt(&majorRead);
        const int minor = number[1].toInt(&minorRead);
        if (majorRead && minorRead) {
            facts.major = major;
            facts.minor = minor;
        }
    }

    bool typeRead = false;
    const int type = firstLine(tty + QStringLiteral("/type")).toInt(&typeRead);
    if (typeRead)
        facts.uartType = type;

    // The path is empty when the link leads nowhere, as for a tty without hardware; the facts then
    // end here.
    const QString device = QFileInfo(tty + QStringLiteral("/device")).canonicalFilePath();
    if (device.isEmpty())
        return facts;
    facts.hasDevice = true;
    const QFileInfo driver(device + QStringLiteral("/driver"));
    // The driver entry is a link, and the last part of its target is the driver's name.
    if (driver.exists())
        facts.driver = QFileInfo(driver.canonicalFilePath()).fileName();

    // The USB device is the first folder above the tty's device that has USB ids: for ttyUSB0
    // the interface's parent, for ttyACM0 the parent of the interface the tty's device is.
    const QString top = QFileInfo(sysfs).canonicalFilePath();
    for (QString folder = device; folder.startsWith(top) && folder.size() > top.size();
         folder = QFileInfo(folder).path()) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor"))) {
            readUsbIds(folder, &facts);
            break;
        }
    }

    // The path is filled in even if no such file exists; latencyTimerMs is set only when a number
    // was read from it.
    facts.latencyTimerPath = sysfs + QStringLiteral("/bus/usb-serial/devices/") + ttyName +
                             QStringLiteral("/latency_timer");
    bool read = false;
    const int latency = firstLine(facts.latencyTimerPath).toInt(&read);
    if (read)
        facts.latencyTimerMs = latency;
    return facts;
}

QList<TtyFacts> adaptersWithoutPort(const QString &sysfs)
{
    static const QStringList SerialChipVendors = {QStringLiteral("0403"), QStringLiteral("1a86"),
                                                  QStringLiteral("067b"), QStringLiteral("10c4")};
    QList<TtyFacts> adapters;
    const QString devices = sysfs + QStringLiteral("/bus/usb/devices");
    for (const QString &entry :
         QDir(devices).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = QFileInfo(devices + u'/' + entry).canonicalFilePath();
        // Interfaces such as 1-1:1.0 are listed here too, but have no idVendor, so their empty
        // text matches no vendor. The ids are compared in lower case.
        if (folder.isEmpty() ||
            !SerialChipVendors.contains(firstLine(folder + QStringLiteral("/idVendor")).toLower()))
            continue;
        if (hasTty(folder))
            continue;
        // Only the USB fields are filled in; listed and hasDevice keep their defaults, as there is
        // no tty to describe.
        TtyFacts facts;
        readUsbIds(folder, &facts);
        adapters << facts;
    }
    return adapters;
}
