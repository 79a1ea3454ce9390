#include "ByteLog.h"

#include <QJsonDocument>

#include <cmath>

namespace {

// Microsecond resolution is plenty and keeps the lines short.
double rounded(double ms)
{
    // 12.34567 becomes 12345.67, rounds to 12346 and returns as 12.346.
    return std::round(ms * 1000.0) / 1000.0;
}

} // namespace

bool ByteLog::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    // Unbuffered: each line reaches the file, or fails, as it is written.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot write the log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

void ByteLog::byte(bool fromPc, quint8 value, double ms)
{
    writeLine({{QStringLiteral("dir"), fromPc ? QStringLiteral("in") : QStringLiteral("out")},
               {QStringLiteral("ms"), rounded(ms)},
               {QStringLiteral("value"), value}});
}

void ByteLog::event(const QString &name, QJsonObject details, double ms)
{
    // Inserted after the caller's details, so "event" and "ms" replace any entries of the same
    // name.
    details.insert(QStringLiteral("event"), name);
    details.insert(QStringLiteral("ms"), rounded(ms));
    writeLine(details);
}

void ByteLog::writeLine(const QJsonObject &line)
{
    if (!m_file.isOpen())
        return;
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    // A write cut short by a disk that fills up takes what fits; the next one says why.
    for (qint64 written = 0; written < text.size();) {
        const qint64 taken = m_file.write(text.constData() + written, text.size() - written);
        if (taken <= 0)
            break;
        written += taken;
        if (written == text.size())
            return;
    }
    const QString why =
        QStringLiteral("cannot write the log %1: %2").arg(m_file.fileName(), m_file.errorString());
    m_file.close();
    if (failed)
        failed(why);
}
