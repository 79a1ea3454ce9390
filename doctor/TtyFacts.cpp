#include "TtyFacts.h"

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

    const QString device = QFileInfo(tty + QStringLiteral("/device")).canonicalFilePath();
    if (device.isEmpty())
        return facts;
    facts.hasDevice = true;
    const QFileInfo driver(device + QStringLiteral("/driver"));
    if (driver.exists())
        facts.driver = QFileInfo(driver.canonicalFilePath()).fileName();

    // The USB device is the first folder above the tty's device that has USB ids: for ttyUSB0
    // the interface's parent, for ttyACM0 the parent of the interface the tty's device is.
    const QString top = QFileInfo(sysfs).canonicalFilePath();
    for (QString folder = device; folder.startsWith(top) && folder.size() > top.size();
         folder = QFileInfo(folder).path()) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor"))) {
            facts.usb = true;
            facts.vendorId = firstLine(folder + QStringLiteral("/idVendor")).toLower();
            facts.productId = firstLine(folder + QStringLiteral("/idProduct")).toLower();
            facts.product = firstLine(folder + QStringLiteral("/product"));
            facts.manufacturer = firstLine(folder + QStringLiteral("/manufacturer"));
            break;
        }
    }

    facts.latencyTimerPath = sysfs + QStringLiteral("/bus/usb-serial/devices/") + ttyName +
                             QStringLiteral("/latency_timer");
    bool read = false;
    const int latency = firstLine(facts.latencyTimerPath).toInt(&read);
    if (read)
        facts.latencyTimerMs = latency;
    return facts;
}
