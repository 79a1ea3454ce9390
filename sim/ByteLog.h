#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

#include <functional>

// The --log file: one JSON object a line, written at once, so a test can read it while the
// unit runs. Does nothing when not opened. A line that cannot be written (a full disk) is
// told once to failed, with why; nothing is written after it.
class ByteLog
{
public:
    bool open(const QString &path, QString *error);

    void byte(bool fromPc, quint8 value, double ms);
    void event(const QString &name, QJsonObject details, double ms);

    std::function<void(const QString &why)> failed;

private:
    void writeLine(const QJsonObject &line);

    QFile m_file;
};
