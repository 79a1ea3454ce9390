#include "History.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "EscapedText.h"
#include "HistoryFile.h"
#include "SettingsText.h"

namespace History {

namespace {

// The members of an entry, in the order a reader looks for them.
const QStringList EntryOrder = {"time",    "port",  "device",  "command", "before",
                                "written", "after", "outcome", "exit"};

// Settings as the history holds them, by name, as a list: "120,5,yes,70,85,15".
QString settingsList(const QJsonValue &value)
{
    // A value that is not an object becomes an empty one here, so every setting then reads "?".
    const QJsonObject object = value.toObject();
    QStringList values;
    for (const QString &name : SettingsText::names()) {
        const QJsonValue setting = object.value(name);
        // Null, the mark of a setting that did not arrive, is neither bool nor number and falls
        // through to "?", which keeps the later values in their places.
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
    // Strings come out quoted and escaped, so a line break inside a value cannot split the entry:
    // null becomes [null], then null.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

// An object as compact JSON with its members in the given order, any others after them; a
// member that is itself an object has its settings in wire order.
QByteArray orderedJson(const QJsonObject &object, const QStringList &order)
{
    // QJsonObject keeps its members sorted by key, so the text is put together by hand to get
    // another order. Keys missing from the list follow it alphabetically.
    QStringList keys = order;
    for (const QString &key : object.keys()) {
        if (!keys.contains(key))
            keys << key;
    }
    QByteArrayList members;
    for (const QString &key : keys) {
        // The order may name members this object lacks, such as "written"; they are left out, not
        // written as null.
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
    // The generic location has no application name in it, so the folder is added here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ombrel/history.jsonl");
}

QJsonObject entry(const QString &command, int portNumber, const QString &device)
{
    // Qt prints a local time without its offset; converting to a fixed offset makes the text end
    // in one, such as +02:00. The offset comes from the same instant, so it suits that date's
    // summer or winter time.
    const QDateTime now = QDateTime::currentDateTime();
    return {
        {QStringLiteral("time"),
         now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs)},
        {QStringLiteral("port"), portNumber},
        {QStringLiteral("device"), device},
        {QStringLiteral("command"), command},
    };
}

bool checkWritable(QString *problem)
{
    const QString file = path();
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder)) {
        *problem = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    if (const QFileInfo history(file); history.exists()) {
        // Not a pipe or a device: opening one could wait for a reader, and a line written to
        // it is not kept.
        if (!history.isFile()) {
            *problem = QStringLiteral("it is not a regular file");
            return false;
        }
        QFile existing(file);
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) {
            *problem = existing.errorString();
            return false;
        }
        return true;
    }
    // No history yet: a file of the check's own, removed at once, tells whether the folder
    // takes one, and no empty history is left when the command then stops before its line.
    QTemporaryFile probe(folder + QStringLiteral("/.history-check-XXXXXX"));
    if (!probe.open()) {
        *problem = QStringLiteral("cannot make a file in %1: %2").arg(folder, probe.errorString());
        return false;
    }
    return true;
}

bool append(const QJsonObject &line, QString *problem)
{
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).path())) {
        *problem = QStringLiteral("cannot make the folder %1").arg(QFileInfo(file).path());
        return false;
    }
    const QByteArray text = orderedJson(line, EntryOrder) + '\n';
    QString error;
    if (!appendWholeLine(file, text, &error)) {
        *problem = QStringLiteral("cannot write %1: %2").arg(file, error);
        return false;
    }
    return true;
}

bool read(QStringList *lines, QString *problem)
{
    QFile history(path());
    // No file yet counts as an empty history: true, with the list untouched.
    if (!history.exists())
        return true;
    if (!history.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *problem =
            QStringLiteral("cannot read %1: %2").arg(history.fileName(), history.errorString());
        return false;
    }
    // Lines are added to whatever the list already holds. trimmed() also takes off the line break
    // that readLine() keeps.
    while (!history.atEnd())
        *lines << QString::fromUtf8(history.readLine()).trimmed();
    // A failed read looks like a short file inside the loop, so the error is checked afterwards.
    // Lines read before it stay in the list.
    if (history.error() != QFileDevice::NoError) {
        *problem =
            QStringLiteral("cannot read %1: %2").arg(history.fileName(), history.errorString());
        return false;
    }
    return true;
}

bool isEntry(const QString &line)
{
    // Text that does not parse gives a null document, for which isObject() is false.
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    return document.isObject() && document.object().value(QStringLiteral("command")).isString();
}

QString toJsonLine(const QString &line)
{
    if (!isEntry(line))
        return QString();
    return QString::fromUtf8(
        escapedJson(orderedJson(QJsonDocument::fromJson(line.toUtf8()).object(), EntryOrder)));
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
    // A null or absent "before" or "after" is skipped whole, label included.
    for (const char *key : {"before", "after"}) {
        const QString name = QLatin1String(key);
        if (entry.value(name).isObject())
            parts << name + u' ' + settingsList(entry.value(name));
    }
    parts << entry.value(QStringLiteral("outcome")).toString();
    // Escaping comes last, over the joined text, so that it covers every field taken from the
    // file.
    return escaped(parts.join(QStringLiteral("  ")));
}

} // namespace History
