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

void UnitConsole::startTransfer(ConsoleMode mode, quint8 request, IntervalTimer &timer, int tickMs)
{
    stopSpeedTicks(Ending::Stopped);
    m_view.showClock(QString());
    m_vars.TransferStep = 0; // a transfer always starts with the first setting
    startWatchingWrites();
    setMode(mode);
    (void)m_port.rxClear(); // the port is open: clearing cannot fail
    const qint32 sent = m_port.putc(request);
    m_lastFrameByteMs = monotonicClock();
    m_view.showStatus(DecimalText(sent));
    timer.setInterval(tickMs);
    if (sent < 0)
        stopExchanges(Ending::WriteFailed);
}

void UnitConsole::Command3_Click()
{
    if (!portReady(Exchange::Download, false))
        return;
    m_received.fill(std::nullopt);
    m_lineErrorsBeforeDownload = m_port.lineErrors();
    startTransfer(ConsoleMode::Downloading, ReadParameters, Timer3, Pacing::DownloadTickMs);
}

void UnitConsole::Timer3_Timer()
{
    const int position = m_vars.TransferStep;
    if (position < 0 || position >= ParameterCount)
        return;
    if (writeFailedMeanwhile()) // the request or an acknowledgement did not go
        return;
    if (lineGarbled()) {
        abandonTransfer(Exchange::Download, Ending::LineNoise);
        return;
    }

    m_view.showStatus(StatusText::downloading());
    const qint32 byte = m_port.getc();

    if (position == ReLockAfterStop) {
        if (byte >= 0) {
            m_view.setReLockAfterStop(byte >= 1);
            m_received[position] = byte >= 1 ? 1 : 0;
        } else {
            m_view.showReLockAfterStopUnknown();
        }
    } else {
        // A setting that did not arrive leaves its field empty rather than showing a stale value.
        m_view.showSettingText(position, byte >= 0 ? DecimalText(byte) : QString());
        if (byte >= 0)
            m_received[position] = static_cast<quint8>(byte);
    }

    if (position < LockAtSpeed) {
        if (sendInFrame(Poll, Exchange::Download)) // acknowledges the setting just taken
            ++m_vars.TransferStep;
        return;
    }

    m_vars.TransferStep = 0;
    Timer3.setInterval(0);
    setMode(ConsoleMode::Connected);
    ExchangeResult downloaded = result(Exchange::Download, Ending::Done);
    if (downloaded.count != ParameterCount)
        downloaded.ending = Ending::Incomplete;
    announce(downloaded);
}

// A download cut short (Reset, the port closed or lost, a failed write) would otherwise leave the
// settings it did not reach showing what the fields held before, which Send Parameters would then
// pass off as the unit's; empty, or the flag in neither state, they must be set before anything
// is sent.
void UnitConsole::clearSettingsNotReceived()
{
    for (const ParameterPosition position : NumberFields) {
        if (!m_received[position])
            m_view.showSettingText(position, QString());
    }
    if (!m_received[ReLockAfterStop])
        m_view.showReLockAfterStopUnknown();
}

// The setting of a tick was sent by the unit in answer to the byte before it, so it is the only
// byte waiting: a second one is noise (a stray byte, a late answer), and which of them is the
// setting cannot be told. A line error since the request taints every byte after it.
bool UnitConsole::lineGarbled() const
{
    return m_port.bytesWaiting() > 1 || m_port.lineErrors() != m_lineErrorsBeforeDownload;
}

// A late byte would be taken by the unit for something else: an upload's setting as the start of
// a new frame once the unit has given the old one up, or a download's acknowledgement as a poll.
// Its time is measured from when the byte before it was handed to the port.
bool UnitConsole::sendInFrame(quint8 byte, Exchange exchange)
{
    if (monotonicClock() - m_lastFrameByteMs > Pacing::FrameGapLimitMs) {
        abandonTransfer(exchange, Ending::Stalled);
        return false;
    }
    if (!send(byte))
        return false;
    m_lastFrameByteMs = monotonicClock();
    return true;
}

// The transfer ends at once; the connection stays, so the user can read or send again. A refused
// reading keeps none of its settings: after a stray byte, every field could show its neighbour's
// value.
void UnitConsole::abandonTransfer(Exchange exchange, Ending ending)
{
    if (exchange == Exchange::Download) {
        Timer3.setInterval(0);
        if (ending == Ending::LineNoise)
            m_received.fill(std::nullopt);
        clearSettingsNotReceived();
    } else {
        Timer4.setInterval(0);
    }
    setMode(ConsoleMode::Connected);
    announce(result(exchange, ending));
}

void UnitConsole::Command4_Click()
{
    if (!portReady(Exchange::Upload, false))
        return;
    // Every field is checked before the first byte goes out: a unit must never get half a frame
    // or a setting outside 0 to 255.
    UnitParameters values{};
    for (const ParameterPosition position : NumberFields) {
        const SettingCheck check = checkSetting(m_view.settingText(position));
        if (check.verdict != SettingCheck::Valid) {
            m_view.showMessage(settingMessage(check.verdict));
            m_view.showStatus(StatusText::inputError());
            m_view.selectSetting(position);
            return;
        }
        values[position] = static_cast<quint8>(check.value);
    }
    if (!m_view.reLockAfterStopKnown()) {
        m_view.showMessage(reLockUnknownMessage());
        m_view.showStatus(StatusText::reLockUnknown());
        m_view.selectSetting(ReLockAfterStop);
        return;
    }
    values[ReLockAfterStop] = m_view.reLockAfterStop() ? 1 : 0;
    startUpload(values);
}

void UnitConsole::startUpload(const UnitParameters &settings)
{
    if (!portReady(Exchange::Upload, false))
        return;
    m_upload = settings; // later edits of the fields do not change this upload
    m_upload[ReLockAfterStop] = settings[ReLockAfterStop] ? 1 : 0; // the flag's byte is 0 or 1
    m_writtenBeforeUpload = m_port.bytesWritten();
    startTransfer(ConsoleMode::Uploading, WriteParameters, Timer4, Pacing::UploadTickMs);
}

void UnitConsole::Timer4_Timer()
{
    const int position = m_vars.TransferStep;
    if (position < 0 || position >= ParameterCount)
        return;
    if (writeFailedMeanwhile()) // 'W' or a setting did not go
        return;

    m_view.showStatus(StatusText::uploading());
    if (!sendInFrame(m_upload[position], Exchange::Upload))
        return;
    if (position < LockAtSpeed) {
        ++m_vars.TransferStep;
        return;
    }
    // Sent means the device has it: the last setting too.
    if (!m_port.finishWriting(Pacing::HandOverWaitMs)) {
        m_writeFailuresSeen = m_port.writeFailures();
        if (anythingRunning()) // a device lost meanwhile has stopped everything and said so
            stopExchanges(Ending::WriteFailed);
        return;
    }

    m_vars.TransferStep = 0;
    setMode(ConsoleMode::Connected);
    Timer4.setInterval(0);
    announce(result(Exchange::Upload, Ending::Done));
}
