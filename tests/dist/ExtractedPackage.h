#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The Debian package this build made (the one .deb in OMBREL_PACKAGE_DIR), unpacked into a
// temporary folder the way dpkg would install it under /.
class ExtractedPackage
{
public:
    // Finds and unpacks the package; on failure says why in *problem.
    bool extract(QString *problem);

    QString debFile() const { return m_debFile; }
    // Where a file the package installs at /installedPath is in the unpacked tree.
    QString path(const QString &installedPath) const;
    // A field of the package's control data, such as Depends.
    QString field(const QString &name) const;

private:
    QTemporaryDir m_root;
    QString m_debFile;
};

// Runs a program to its end; its exit code, or -1 when it could not run. Standard output and
// standard error go to *output together.
int runTool(const QString &program, const QStringList &arguments, QString *output,
            int timeoutMs = 30000);
