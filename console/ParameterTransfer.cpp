// Get Parameters and Send Parameters: the six settings, one byte per timer tick.

#include "UnitConsole.h"

#include "common/NumberText.h"
#include "Pacing.h"
#include "SettingValidation.h"

using namespace UnitProtocol;

namespace {

constexpr ParameterPosition NumberFields[] = {CalibrationVariable, LockSignalDelay, OverspeedAlarm1,
                                              OverspeedAlarm2, LockAtSpeed};

} // namespace

void UnitConsole::Command3_Click()
{
    if (!portReady(false))
        return;
    Timer1.setInterval(0);
    m_view.showClock(QString());
    m_vars.TransferStep = 0; // a download always starts with the first setting
    m_settingsReceived = 0;
    startWatchingWrites();
    setMode(ConsoleMode::Downloading);
    (void)m_port.rxClear(); // the port is open: clearing cannot fail
    const qint32 sent = m_port.putc(ReadParameters);
    m_view.showStatus(DecimalText(sent));
    Timer3.setInterval(Pacing::DownloadTickMs);
    if (sent < 0)
        stopExchanges(cannotWriteText());
}

void UnitConsole::Timer3_Timer()
{
    const int position = m_vars.TransferStep;
    if (position < 0 || position >= ParameterCount)
        return;
    if (writeFailedMeanwhile()) // the request or an acknowledgement did not go
        return;

    m_view.showStatus(QStringLiteral("Downloading from remote"));
    const qint32 byte = m_port.getc();
    if (byte >= 0)
        ++m_settingsReceived;

    if (position == ReLockAfterStop) {
        if (byte >= 0)
            m_view.setReLockAfterStop(byte >= 1);
    } else {
        // A setting that did not arrive leaves its field empty rather than showing a stale value.
        m_view.showSettingText(position, byte >= 0 ? DecimalText(byte) : QString());
    }

    if (position < LockAtSpeed) {
        if (send(Poll)) // acknowledges the setting just taken
            ++m_vars.TransferStep;
        return;
    }

    m_vars.TransferStep = 0;
    Timer3.setInterval(0);
    setMode(ConsoleMode::Connected);
    if (m_settingsReceived == ParameterCount)
        m_view.showStatus(QStringLiteral("Parameters downloaded"));
    else
        m_view.showStatus(QStringLiteral("Download incomplete, %1 of %2 received")
                              .arg(m_settingsReceived)
                              .arg(ParameterCount));
}

void UnitConsole::Command4_Click()
{
    if (!portReady(false))
        return;
    // Every field is checked before the first byte goes out: a unit must never get half a frame
    // or a setting outside 0 to 255.
    UnitParameters values{};
    for (const ParameterPosition position : NumberFields) {
        const SettingCheck check = checkSetting(m_view.settingText(position));
        if (check.verdict != SettingCheck::Valid) {
            m_view.showMessage(settingMessage(check.verdict));
            m_view.showStatus(QStringLiteral("Error, enter 0 to 255"));
            m_view.selectSetting(position);
            return;
        }
        values[position] = static_cast<quint8>(check.value);
    }
    values[ReLockAfterStop] = m_view.reLockAfterStop() ? 1 : 0;
    m_upload = values; // later edits of the fields do not change this upload

    Timer1.setInterval(0);
    m_view.showClock(QString());
    m_vars.TransferStep = 0; // an upload always starts with the first setting
    m_writtenBeforeUpload = m_port.bytesWritten();
    startWatchingWrites();
    setMode(ConsoleMode::Uploading);
    (void)m_port.rxClear(); // the port is open: clearing cannot fail
    const qint32 sent = m_port.putc(WriteParameters);
    m_view.showStatus(DecimalText(sent));
    Timer4.setInterval(Pacing::UploadTickMs);
    if (sent < 0)
        stopExchanges(cannotWriteText());
}

void UnitConsole::Timer4_Timer()
{
    const int position = m_vars.TransferStep;
    if (position < 0 || position >= ParameterCount)
        return;
    if (writeFailedMeanwhile()) // 'W' or a setting did not go
        return;

    m_view.showStatus(QStringLiteral("Uploading to remote"));
    if (!send(m_upload[position]))
        return;
    if (position < LockAtSpeed) {
        ++m_vars.TransferStep;
        return;
    }
    // Sent means the device has it: the last setting too.
    if (!m_port.finishWriting(Pacing::HandOverWaitMs)) {
        m_writeFailuresSeen = m_port.writeFailures();
        stopExchanges(cannotWriteText());
        return;
    }

    m_vars.TransferStep = 0;
    setMode(ConsoleMode::Connected);
    m_view.showStatus(QStringLiteral("Parameters sent"));
    Timer4.setInterval(0);
}
