/*
 * Gathers COM numbers in an ordered set, the first four plus, outside Windows, those named by
 * environment variables, then builds one line for each with its device name.
 */
#include "PortList.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <set>

#include "serial/PortNames.h"
#include "serial/Sio.h"

QStringList portLines()
{
    constexpr int AlwaysListed = 4;
    // The set sorts the numbers and drops duplicates, so COM3 with its variable set is listed
    // once.
    std::set<int> numbers;
    for (int number = 1; number <= AlwaysListed; ++number)
        numbers.insert(number);
#ifndef Q_OS_WIN
    static const QRegularExpression variable(QStringLiteral("^OMBREL_COM([1-9][0-9]{0,2})$"));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys()) {
        const QRegularExpressionMatch match = variable.match(name);
        const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
        // Port indexes start at 0 and COM numbers at 1, hence the + 1 here and the - 1 below.
        if (number >= 1 && number <= SioHighestPortIndex + 1 && !environment.value(name).isEmpty())
            numbers.insert(number);
    }
#endif

    QStringList lines;
    for (const int number : numbers) {
        QString line = QStringLiteral("COM%1  %2").arg(number).arg(unitPortName(number - 1));
#ifndef Q_OS_WIN
        const QString name = portVariableName(number - 1);
        if (!qEnvironmentVariableIsEmpty(name.toLatin1().constData()))
            line += QStringLiteral("  (set by %1)").arg(name);
#endif
        lines << line;
    }
    return lines;
}
