#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>

// The --log file: one JSON object a line, written at once, so a test can read it while the
// unit runs. Does nothing when not opened.
class ByteLog
{
public:
    bool open(const QString &path, QString *error);

    void byte(bool fromPc, quint8 value, double ms);
    void event(const QString &name, QJsonObject details, double ms);

private:
    void writeLine(const QJsonObject &line);

    QFile m_file;
};
