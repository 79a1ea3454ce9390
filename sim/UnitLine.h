#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// The unit's end of the serial cable: the master side of a pseudo-terminal. The PC opens the
// slave device, or a link to it, as its serial port, and may close and reopen it at any time.
class UnitLine : public QObject
{
    Q_OBJECT

public:
    explicit UnitLine(QObject *parent = nullptr);
    ~UnitLine() override;

    bool open(QString *error);
    QString devicePath() const { return m_device; }
    // Makes path a symbolic link to the device, replacing an old link (not a file) there.
    bool makeLink(const QString &path, QString *error);

    bool write(quint8 byte);
    // Closes the unit's end, as a pulled cable does, and removes the link.
    void hangUp();

signals:
    void received(const QByteArray &bytes);

private:
    void readAvailable();
    void checkPcIsBack();

    int m_master = -1;
    QString m_device;
    QString m_link;
    QSocketNotifier *m_reader = nullptr;
    QTimer m_pcBack; // while the PC has the port closed
};
