#include "History.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SettingsText.h"

namespace History {

namespace {

// Settings as the history holds them, by name, as a list: "120,5,yes,70,85,15".
QString settingsList(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    QStringList values;
    for (const QString &name : SettingsText::names()) {
        const QJsonValue setting = object.value(name);
        if (setting.isBool())
            values << (setting.toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
        else if (setting.isDouble())
            values << QString::number(setting.toInt());
        else
            values << QStringLiteral("?");
    }
    return values.join(u',');
}

// A value as compact JSON text. QJsonDocument holds only arrays and objects, so the value goes
// into a list of one, whose brackets are then dropped.
QByteArray compact(const QJsonValue &value)
{
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

// An object as compact JSON with its members in the given order, any others after them; a
// member that is itself an object has its settings in wire order.
QByteArray orderedJson(const QJsonObject &object, const QStringList &order)
{
    QStringList keys = order;
    for (const QString &key : object.keys()) {
        if (!keys.contains(key))
            keys << key;
    }
    QByteArrayList members;
    for (const QString &key : keys) {
        if (!object.contains(key))
            continue;
        const QJsonValue value = object.value(key);
        const QStringList settingNames(SettingsText::names().cbegin(),
                                       SettingsText::names().cend());
        members << compact(key) + ':' +
                       (value.isObject() ? orderedJson(value.toObject(), settingNames)
                                         : compact(value));
    }
    return '{' + members.join(',') + '}';
}

} // namespace

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ombrel/history.jsonl");
}

QJsonObject entry(const QString &command, int portNumber, const QString &device)
{
    const QDateTime now = QDateTime::currentDateTime();
    return {
        {QStringLiteral("time"),
         now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {QStringLiteral("port"), portNumber},
        {QStringLiteral("device"), device},
        {QStringLiteral("command"), command},
    };
}

bool append(const QJsonObject &line, QString *problem)
{
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).path())) {
        *problem = QStringLiteral("cannot make the folder %1").arg(QFileInfo(file).path());
        return false;
    }
    const auto failed = [&](int error) {
        *problem = QStringLiteral("cannot write %1: %2")
                       .arg(file, QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed(errno);

    QByteArray text = orderedJson(line, {"time", "port", "device", "command", "before", "written",
                                         "after", "outcome", "exit"}) +
                      '\n';
    // A file that does not end in a line break (an older entry cut short) gets one first, so
    // that this entry is a line of its own.
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    const off_t size = status.st_size;
    if (size > 0) {
        // When the last byte cannot be read, a line break too many costs only an empty line.
        char last = 0;
        if (::pread(fd, &last, 1, size - 1) != 1 || last != '\n')
            text.prepend('\n');
    }

    // One write of the whole line, so that two programs appending at once do not mix lines;
    // when the file system takes only part of it (it is full), the part is taken back, so that
    // no half line stays. The line is on the disk before the result is told.
    const ssize_t written = ::write(fd, text.constData(), static_cast<size_t>(text.size()));
    const int writeError = errno;
    if (written != text.size()) {
        if (written > 0 && ::ftruncate(fd, size) != 0) {
            // Nothing more can be done; the reader shows the half line as not an entry.
        }
        ::close(fd);
        return failed(written < 0 ? writeError : ENOSPC);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (::close(fd) != 0)
        return failed(errno);
    return true;
}

bool read(QStringList *lines, QString *problem)
{
    QFile history(path());
    if (!history.exists())
        return true;
    if (!history.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *problem =
            QStringLiteral("cannot read %1: %2").arg(history.fileName(), history.errorString());
        return false;
    }
    while (!history.atEnd())
        *lines << QString::fromUtf8(history.readLine()).trimmed();
    if (history.error() != QFileDevice::NoError) {
        *problem =
            QStringLiteral("cannot read %1: %2").arg(history.fileName(), history.errorString());
        return false;
    }
    return true;
}

bool isEntry(const QString &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    return document.isObject() && document.object().value(QStringLiteral("command")).isString();
}

QString escaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0)) {
            shown += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
        } else if (c.category() == QChar::Other_Format) {
            shown += QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

QString describe(const QString &line)
{
    if (!isEntry(line))
        return QStringLiteral("not a history entry: ") + escaped(line);
    const QJsonObject entry = QJsonDocument::fromJson(line.toUtf8()).object();

    QStringList parts;
    parts << entry.value(QStringLiteral("time")).toString();
    parts << QStringLiteral("COM%1 %2")
                 .arg(entry.value(QStringLiteral("port")).toInt())
                 .arg(entry.value(QStringLiteral("device")).toString());
    QString command = entry.value(QStringLiteral("command")).toString();
    if (entry.contains(QStringLiteral("written")))
        command += u' ' + settingsList(entry.value(QStringLiteral("written")));
    parts << command;
    for (const char *key : {"before", "after"}) {
        const QString name = QLatin1String(key);
        if (entry.value(name).isObject())
            parts << name + u' ' + settingsList(entry.value(name));
    }
    parts << entry.value(QStringLiteral("outcome")).toString();
    return escaped(parts.join(QStringLiteral("  ")));
}

} // namespace History
