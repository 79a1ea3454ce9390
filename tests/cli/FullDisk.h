#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

// A file system of two pages (a size-limited tmpfs, which only root may mount) on a folder of
// the test's own, to run writes out of room. Unmounted when it goes. CI runs the suite as root,
// so the rows that need it run there; run as a user they are skipped and say why.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &folder) : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_why = "only root may mount the small file system that runs out of room";
            return;
        }
        if (!QDir().mkpath(folder) ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") != 0) {
            m_why = "could not mount a tmpfs on " + QFile::encodeName(folder);
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    // Why it is not mounted, for QSKIP.
    const char *why() const { return m_why.constData(); }

    // Takes every page still free with a file of its own; the last page of each file already
    // there keeps the room it has.
    bool fill() const
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size()) {
        }
        return true;
    }

private:
    QString m_folder;
    QByteArray m_why;
    bool m_mounted = false;
};
