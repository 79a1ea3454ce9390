#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "doctor/Diagnosis.h"

// A made-up machine for the doctor: a sysfs, a udev database and rules, a /proc, the group and
// user files and /dev, all in a folder of the test's own. Its devices are plain files owned by
// the test's user, who the user and group files call root and dialout; the doctor asks as
// "fitter" (uid 4242), whose login has only its own group unless a row gives it more.
class FakeSystem
{
public:
    static constexpr uint FitterUid = 4242;

    FakeSystem()
    {
        m_system.roots.sysfs = path("sys");
        m_system.roots.udevData = path("run/udev/data");
        m_system.roots.proc = path("proc");
        m_system.roots.groupFile = path("etc/group");
        m_system.roots.passwdFile = path("etc/passwd");
        m_system.roots.udevRules = {path("etc/udev/rules.d"), path("usr/lib/udev/rules.d"),
                                    path("lib/udev/rules.d")};
        m_system.roots.serialById = path("dev/serial/by-id");
        m_system.identity = {1, FitterUid, QStringLiteral("fitter"), {FitterUid}};
        m_system.environment = [this](const QString &name) { return m_environment.value(name); };
        for (const char *folder : {"sys/class/tty", "run/udev/data", "proc", "etc/udev/rules.d",
                                   "usr/lib/udev/rules.d", "lib/udev/rules.d", "dev/serial/by-id"})
            QDir().mkpath(path(folder));
        write("etc/passwd", QStringLiteral("root:x:%1:%2:root:/root:/bin/sh\n"
                                           "fitter:x:4242:4242:Fitter:/home/fitter:/bin/sh\n")
                                .arg(geteuid())
                                .arg(getegid()));
        setDialoutMembers({});
    }

    QString path(const QString &relative) const { return m_folder.filePath(relative); }
    DoctorSystem &system() { return m_system; }
    ProcessIdentity &identity() { return m_system.identity; }
    void setVariable(const QString &name, const QString &value) { m_environment[name] = value; }

    void write(const QString &relative, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void write(const QString &relative, const QString &text) { write(relative, text.toUtf8()); }
    void link(const QString &relative, const QString &target)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile::remove(path(relative));
        QVERIFY(QFile::link(target, path(relative)));
    }

    // The device file made a link to a real device: only a device is known by every name that
    // leads to it, as the programs holding it open name it.
    void makeRealDevice(const QString &name) { link("dev/" + name, QStringLiteral("/dev/null")); }

    // The device's group, as the group file lists it with these members.
    void setDialoutMembers(const QStringList &members)
    {
        write("etc/group", QStringLiteral("dialout:x:%1:%2\nfitter:x:4242:\n")
                               .arg(getegid())
                               .arg(members.join(u',')));
    }

    // A device file in /dev with this mode, listed by the system as a port.
    QString addDevice(const QString &name, QFile::Permissions mode, bool adapter,
                      const QString &description = QString())
    {
        write("dev/" + name, QByteArray());
        QFile::setPermissions(path("dev/" + name), mode);
        m_system.ports << SerialPortEntry{path("dev/" + name), description, adapter, QString()};
        return path("dev/" + name);
    }
    QString addAdapterDevice(const QString &name)
    {
        return addDevice(name, ReadWriteOwnerAndGroup, true);
    }

    // A USB serial adapter's tty: the USB device with its ids and names, its interface, the
    // tty's device with the driver bound, and class/tty/NAME.
    void addUsbTty(const QString &name, const QString &vendor, const QString &product,
                   const QString &productName, const QString &driver, const QString &number)
    {
        const QString usb = "sys/devices/pci0000:00/usb1/1-1";
        write(usb + "/idVendor", vendor + '\n');
        write(usb + "/idProduct", product + '\n');
        write(usb + "/product", productName + '\n');
        write(usb + "/manufacturer", QStringLiteral("Maker\n"));
        const QString port = usb + "/1-1:1.0/" + name;
        QDir().mkpath(path(port));
        if (!driver.isEmpty()) {
            QDir().mkpath(path("sys/bus/usb-serial/drivers/" + driver));
            link(port + "/driver", path("sys/bus/usb-serial/drivers/" + driver));
        }
        addTty(name, port, number);
    }
    // A port of the board: a pnp device with the serial driver, and the kernel's UART type.
    void addOnBoardTty(const QString &name, int uartType)
    {
        const QString port = "sys/devices/pnp0/00:04";
        QDir().mkpath(path("sys/bus/pnp/drivers/serial"));
        QDir().mkpath(path(port));
        link(port + "/driver", path("sys/bus/pnp/drivers/serial"));
        addTty(name, port, QStringLiteral("4:64"));
        write(port + "/tty/" + name + "/type", QString::number(uartType) + '\n');
    }
    void setLatencyTimer(const QString &name, int ms)
    {
        write("sys/bus/usb-serial/devices/" + name + "/latency_timer", QString::number(ms) + '\n');
    }
    void addProcess(qint64 pid, const QString &name, const QStringList &openFiles = {})
    {
        const QString folder = "proc/" + QString::number(pid);
        write(folder + "/comm", name + '\n');
        QDir().mkpath(path(folder + "/fd"));
        for (qsizetype fd = 0; fd < openFiles.size(); ++fd)
            link(folder + "/fd/" + QString::number(fd), openFiles[fd]);
    }
    // The process's open files kept from every user but root, as another user's are.
    void closeProcess(qint64 pid)
    {
        const QString fds = path("proc/" + QString::number(pid) + "/fd");
        QVERIFY(QFile::setPermissions(fds, QFile::ExeOwner));
        m_closed << fds;
    }
    ~FakeSystem()
    {
        for (const QString &fds : std::as_const(m_closed))
            QFile::setPermissions(fds, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static constexpr QFile::Permissions ReadWriteOwnerAndGroup =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;

private:
    void addTty(const QString &name, const QString &device, const QString &number)
    {
        const QString tty = device + "/tty/" + name;
        write(tty + "/dev", number + '\n');
        link(tty + "/device", path(device));
        link("sys/class/tty/" + name, path(tty));
    }

    QTemporaryDir m_folder;
    QStringList m_closed; // the fd folders closeProcess() closed, opened again at the end
    DoctorSystem m_system;
    QMap<QString, QString> m_environment;
};

// The finding of one check among them; a default one (Port, Ok, empty texts) when there is none.
inline std::optional<Finding> findingOf(const QList<Finding> &findings, Finding::Check check)
{
    for (const Finding &finding : findings) {
        if (finding.check == check)
            return finding;
    }
    return std::nullopt;
}
