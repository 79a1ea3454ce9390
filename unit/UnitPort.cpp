/*
 * Runs one chosen serial port through the index-based serial layer and turns the layer's results
 * and events into change signals, status texts and running counts. The layer's events cover all
 * its ports, so each handler passes over an index other than the chosen one. Choosing a number
 * closes the old port and only sets what a later open() acts on. A successful open() records the
 * device it reached, and reopenLost() compares the present device with that record before it opens
 * again.
 */
#include "UnitPort.h"

#include "common/NumberText.h"
#include "serial/OpenFailureText.h"
#include "serial/PortNames.h"
#include "serial/Sio.h"

UnitPort::UnitPort(QObject *parent) : QObject(parent)
{
    connect(sioEvents(), &SioEvents::portLost, this, &UnitPort::portLost);
    // Capped at the bytes taken by putc(): with 5 taken and 4 written, a report of 3 gives 5, not
    // 7.
    connect(sioEvents(), &SioEvents::bytesWritten, this, [this](qint32 index, qint64 count) {
        if (index == m_index)
            m_written = qMin(m_written + count, m_taken);
    });
    connect(sioEvents(), &SioEvents::writeFailed, this, [this](qint32 index) {
        if (index == m_index)
            ++m_writeFailures;
    });
    connect(sioEvents(), &SioEvents::lineError, this, [this](qint32 index) {
        if (index == m_index)
            ++m_lineErrors;
    });
}

UnitPort::~UnitPort() = default;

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
    // State and device are read before OpenUnitPort(), which changes the state: wasLost picks
    // Reopened over Opened, and wasOpen decides whether a failure announces Closed.
    const bool wasLost = isLost();
    const bool wasOpen = isOpen();
    const ComDevice device = unitPortDevice(m_index);
    const qint32 opened = OpenUnitPort(m_index);
    const QString number = numberText();
    if (opened < 0) {
        // Opening closes the port first: whatever ran on it must hear that it is gone.
        if (wasOpen)
            emit changed(Change::Closed, m_number);
        const qint32 failure = SioOpenFailure(m_index);
        return {false, QStringLiteral("Could not open Port ") + number,
                openFailureText(failure, device.path),
                m_permissionNotice.take(failure, m_number, device.path)};
    }
    // Replaced on success only, so after a failed attempt reopenLost() still compares with the
    // device that went away.
    m_device = device;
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

void UnitPort::closeAllPorts()
{
    closeQuietly();
    SioCloseAll();
}

void UnitPort::closeQuietly()
{
    // Closing a port that is not open is no error here: the result says only that.
    (void)SioDone(m_index);
}

void UnitPort::choose(qint16 portNumber)
{
    // Must come before the new number is stored, because close() acts on m_index and announces
    // m_number.
    close();
    m_unusableNumber.clear();
    m_index = static_cast<qint16>(portNumber - 1);
    m_number = portNumber;
}

void UnitPort::chooseNothing(const QString &numberText)
{
    close();
    // Set after close(): isOpen() is false once this text is set, and Closed would not be
    // announced.
    m_unusableNumber = numberText;
}

QString UnitPort::numberText() const
{
    return DecimalText(m_index + 1);
}

QString UnitPort::anotherDeviceReason(const ComDevice &now) const
{
    // A path the user named (OMBREL_COMn, --device) may lead somewhere else by now.
    if (now.stableName == m_device.stableName)
        return QStringLiteral("%1 now leads to another device than the one that went away")
            .arg(now.path);
    return QStringLiteral("COM%1 now leads to %2, not to %3, which went away")
        .arg(numberText(), now.path, m_device.stableName);
}

UnitPort::Outcome UnitPort::reopenLost()
{
    if (!isLost())
        return {true, QString(), QString(), QString()};
    const QString lostText =
        QStringLiteral("Port ") + numberText() + QStringLiteral(" lost, check the cable");
    const ComDevice now = unitPortDevice(m_index);
    if (!now.isSameDevice(m_device)) {
        if (now.present)
            return {false,
                    QStringLiteral("Port ") + numberText() +
                        QStringLiteral(" is now another device: choose it in Options, Com Ports"),
                    anotherDeviceReason(now), QString()};
        return {false, lostText, openFailureText(SioNoDevice, m_device.path), QString()};
    }
    Outcome outcome = open();
    // The device can vanish between the check above and open(); the status text then matches that
    // of an absent device, while the reason stays the one from open().
    if (!outcome.opened && SioOpenFailure(m_index) == SioNoDevice)
        outcome.text = lostText;
    return outcome;
}

qint32 UnitPort::putc(quint8 byte)
{
    // Counted after the call, a byte reported from inside it would be cut off by the cap in the
    // bytesWritten handler.
    ++m_taken; // first: a device that writes at once says so inside the call
    const qint32 result = SioPutc(m_index, byte);
    if (result < 0)
        --m_taken;
    return result;
}

bool UnitPort::finishWriting(int msecs)
{
    // An empty queue alone does not prove success, so a write failure reported during the wait
    // also makes the result false.
    const int failuresBefore = m_writeFailures;
    const bool drained = SioTxDrain(m_index, msecs);
    return drained && m_writeFailures == failuresBefore;
}

qint32 UnitPort::getc()
{
    return SioGetc(m_index);
}

qint32 UnitPort::rxClear()
{
    return SioRxClear(m_index);
}

qint64 UnitPort::bytesWaiting() const
{
    return SioRxWaiting(m_index);
}

void UnitPort::portLost(qint32 index)
{
    if (index != m_index)
        return;
    // Index and recorded device stay as they are, since reopenLost() needs both.
    emit changed(Change::Lost, m_number);
}
