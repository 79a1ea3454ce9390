#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// The commands the program sends the help window on its standard input, a line each, as they
// come; ended() once the input has ended (the program has gone) or cannot be read.
class StandardInputCommands : public QObject
{
    Q_OBJECT

public:
    explicit StandardInputCommands(QObject *parent = nullptr);

signals:
    void command(const QByteArray &line);
    void ended();

private:
    void readAvailable();

    QSocketNotifier *m_notifier;
    QByteArray m_pending; // a line not yet complete
};
