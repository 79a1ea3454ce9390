#include "UnitPort.h"

#include "common/NumberText.h"
#include "serial/OpenFailureText.h"
#include "serial/PortNames.h"
#include "serial/Sio.h"

UnitPort::UnitPort(QObject *parent) : QObject(parent)
{
    connect(sioEvents(), &SioEvents::portLost, this, &UnitPort::portLost);
}

UnitPort::~UnitPort() = default;

UnitPort &UnitPort::instance()
{
    static UnitPort port;
    return port;
}

bool UnitPort::isOpen() const
{
    return m_unusableNumber.isEmpty() && SioIsOpen(m_index);
}

bool UnitPort::isLost() const
{
    return SioPortLost(m_index);
}

UnitPort::Outcome UnitPort::openFirstPort()
{
    closeQuietly();
    m_index = 0;
    m_number = 1;
    m_unusableNumber.clear();
    return open();
}

UnitPort::Outcome UnitPort::open()
{
    if (!m_unusableNumber.isEmpty()) {
        return {false, QStringLiteral("Could not open Port ") + m_unusableNumber,
                QStringLiteral("%1 is not a COM port number: ports are numbered 1 to %2")
                    .arg(m_unusableNumber)
                    .arg(SioHighestPortIndex + 1),
                QString()};
    }
    const bool wasLost = isLost();
    const qint32 opened = OpenUnitPort(m_index);
    const QString number = DecimalText(m_index + 1);
    if (opened < 0) {
        const QString device = unitPortName(m_index);
        const qint32 failure = SioOpenFailure(m_index);
        return {false, QStringLiteral("Could not open Port ") + number,
                openFailureText(failure, device),
                m_permissionNotice.take(failure, m_number, device)};
    }
    (void)SioRxClear(m_index); // an open port always clears
    emit changed(wasLost ? Change::Reopened : Change::Opened, m_number);
    return {true, QStringLiteral("Port Open ") + number, QString(), QString()};
}

void UnitPort::close()
{
    const bool wasOpen = isOpen();
    closeQuietly();
    if (wasOpen)
        emit changed(Change::Closed, m_number);
}

void UnitPort::closeQuietly()
{
    // Closing a port that is not open is no error here: the result says only that.
    (void)SioDone(m_index);
}

void UnitPort::choose(qint16 portNumber)
{
    close();
    m_unusableNumber.clear();
    m_index = static_cast<qint16>(portNumber - 1);
    m_number = portNumber;
}

void UnitPort::chooseNothing(const QString &numberText)
{
    close();
    m_unusableNumber = numberText;
}

bool UnitPort::reopenLost()
{
    if (!isLost())
        return true;
    return open().opened;
}

qint32 UnitPort::putc(quint8 byte)
{
    return SioPutc(m_index, byte);
}

qint32 UnitPort::getc()
{
    return SioGetc(m_index);
}

qint32 UnitPort::rxClear()
{
    return SioRxClear(m_index);
}

void UnitPort::portLost(qint32 index)
{
    if (index != m_index)
        return;
    emit changed(Change::Lost, m_number);
}
