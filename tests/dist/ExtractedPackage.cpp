/*
 * Unpacks the built .deb with dpkg-deb and looks up its files and control fields. extract() has to
 * succeed first: it sets the archive name field() reads and fills the folder path() points into.
 * Tools run through runTool, which blocks until they end or time out.
 */
#include "ExtractedPackage.h"

#include <QDir>
#include <QProcess>

bool ExtractedPackage::extract(QString *problem)
{
    const QDir packageDir(QStringLiteral(OMBREL_PACKAGE_DIR));
    const QStringList debs = packageDir.entryList({QStringLiteral("*.deb")}, QDir::Files);
    if (debs.size() != 1) {
        *problem = QStringLiteral("expected one .deb in %1, found: %2")
                       .arg(packageDir.path(), debs.join(u' '));
        return false;
    }
    m_debFile = packageDir.filePath(debs.first());
    QString output;
    if (!m_root.isValid() ||
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), m_debFile, m_root.path()},
                &output) != 0) {
        *problem = QStringLiteral("could not unpack %1: %2").arg(m_debFile, output);
        return false;
    }
    return true;
}

QString ExtractedPackage::path(const QString &installedPath) const
{
    // cleanPath folds the double slash left when installedPath starts with one.
    return QDir::cleanPath(m_root.path() + u'/' + installedPath);
}

QString ExtractedPackage::field(const QString &name) const
{
    QString output;
    runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_debFile, name}, &output);
    return output.trimmed();
}

int runTool(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForStarted() || !tool.waitForFinished(timeoutMs)) {
        *output = program + QStringLiteral(": ") + tool.errorString();
        // After a timeout the tool is still running, so it is killed and waited for before its
        // QProcess goes away.
        tool.kill();
        tool.waitForFinished();
        return -1;
    }
    *output = QString::fromUtf8(tool.readAll());
    // A crash leaves no usable exit code, so it counts as -1 too.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}
