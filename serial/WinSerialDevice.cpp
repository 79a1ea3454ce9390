#include "WinSerialDevice.h"

#include "PortNames.h"
#include "SioCodes.h"

#include <windows.h>

#include <string>
#include <utility>

namespace {

HANDLE handleOf(void *handle)
{
    return static_cast<HANDLE>(handle);
}

// Raw bytes, no flow control of any kind, no character replaced or dropped, and a line error
// that does not stop the port; DTR and RTS on, as a terminal holds them.
void makeRaw(DCB &dcb)
{
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
}

// Whether the port holds what was asked for: speed, frame and no flow control.
bool holds(const DCB &port, const DCB &wanted)
{
    return port.BaudRate == wanted.BaudRate && port.ByteSize == wanted.ByteSize &&
           port.Parity == wanted.Parity && port.StopBits == wanted.StopBits &&
           bool(port.fParity) == bool(wanted.fParity) && !port.fOutxCtsFlow && !port.fOutxDsrFlow &&
           !port.fOutX && !port.fInX && port.fRtsControl != RTS_CONTROL_HANDSHAKE &&
           port.fDtrControl != DTR_CONTROL_HANDSHAKE;
}

// Applies the settings. A driver that cannot set the modem lines (Wine on a pseudo-terminal)
// fails the whole call after applying the rest, so what counts is what the port then holds.
bool apply(HANDLE port, DCB wanted)
{
    wanted.DCBlength = sizeof(DCB);
    if (SetCommState(port, &wanted))
        return true;
    DCB now{};
    now.DCBlength = sizeof(DCB);
    return GetCommState(port, &now) && holds(now, wanted);
}

qint32 openFailure(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return SioNoDevice;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return SioAccessDenied;
    default:
        return SioOpenFailed;
    }
}

} // namespace

WinSerialDevice::WinSerialDevice(qint32 portIndex, QObject *parent)
    : SerialDevice(parent), m_path(QStringLiteral("\\\\.\\") + unitPortName(portIndex)),
      m_handle(INVALID_HANDLE_VALUE)
{
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setInterval(PollInterval);
    connect(&m_poll, &QTimer::timeout, this, &WinSerialDevice::poll);
}

WinSerialDevice::~WinSerialDevice()
{
    close();
}

qint32 WinSerialDevice::open()
{
    if (isOpen())
        return SioOk;
    const std::wstring path = m_path.toStdWString();
    const HANDLE port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return openFailure(GetLastError());

    // Reads return at once with what has arrived; a write waits a short while at most.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = WriteTimeout;

    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    if (!GetCommState(port, &dcb) || !SetCommTimeouts(port, &timeouts)) {
        CloseHandle(port); // a file or device that is no serial port
        return SioOpenFailed;
    }
    makeRaw(dcb);
    if (!apply(port, dcb)) {
        CloseHandle(port);
        return SioOpenFailed;
    }
    SetupComm(port, 1024, 1024); // a wish the driver may ignore
    PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    DWORD errors = 0;
    ClearCommError(port, &errors, nullptr);

    m_handle = port;
    m_pending.clear();
    m_poll.start();
    return SioOk;
}

qint32 WinSerialDevice::configure(qint32 baud, qint32 parity, qint32 stopBits, qint32 dataBits)
{
    if (!isOpen())
        return SioPortNotOpen;
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    if (!GetCommState(handleOf(m_handle), &dcb))
        return SioBadParameter;

    if (baud != -1) {
        if (baud <= 0)
            return SioBadParameter;
        dcb.BaudRate = static_cast<DWORD>(baud);
    }
    if (parity != -1) {
        static constexpr BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY};
        if (parity < 0 || parity > 2)
            return SioBadParameter;
        dcb.Parity = parities[parity];
        dcb.fParity = parity != 0;
    }
    if (stopBits != -1) {
        static constexpr BYTE stops[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};
        if (stopBits < 0 || stopBits > 2)
            return SioBadParameter;
        dcb.StopBits = stops[stopBits];
    }
    if (dataBits != -1) {
        if (dataBits < 5 || dataBits > 8)
            return SioBadParameter;
        dcb.ByteSize = static_cast<BYTE>(dataBits);
    }
    makeRaw(dcb);
    return apply(handleOf(m_handle), dcb) ? SioOk : SioBadParameter;
}

qint32 WinSerialDevice::write(quint8 byte)
{
    if (!isOpen())
        return SioPortNotOpen;
    const char c = static_cast<char>(byte);
    DWORD written = 0;
    if (WriteFile(handleOf(m_handle), &c, 1, &written, nullptr))
        return written == 1 ? SioOk : SioWriteFailed; // nothing taken within the time-out
    // A port that has gone away fails ClearCommError too; a passing error does not.
    DWORD errors = 0;
    if (!ClearCommError(handleOf(m_handle), &errors, nullptr))
        lose();
    return SioWriteFailed;
}

QByteArray WinSerialDevice::takeReceived()
{
    if (isOpen() && !readAvailable())
        lose();
    return std::exchange(m_pending, QByteArray());
}

void WinSerialDevice::discardPendingInput()
{
    if (isOpen())
        PurgeComm(handleOf(m_handle), PURGE_RXCLEAR);
    m_pending.clear();
}

void WinSerialDevice::close()
{
    m_poll.stop();
    if (!isOpen())
        return;
    // Bytes the driver still holds go out first: a '9' written just before the window closes
    // must not be lost. With no flow control this takes a millisecond a byte at most.
    FlushFileBuffers(handleOf(m_handle));
    CloseHandle(handleOf(m_handle));
    m_handle = INVALID_HANDLE_VALUE;
    m_pending.clear();
}

bool WinSerialDevice::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

bool WinSerialDevice::readAvailable()
{
    char bytes[1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handleOf(m_handle), bytes, sizeof bytes, &got, nullptr))
            return false;
        m_pending.append(bytes, static_cast<qsizetype>(got));
        if (got < sizeof bytes)
            return true;
    }
}

void WinSerialDevice::poll()
{
    if (!isOpen())
        return;
    DWORD errors = 0; // line errors (framing, overrun) are cleared and the port goes on
    COMSTAT status{};
    if (!ClearCommError(handleOf(m_handle), &errors, &status)) {
        lose();
        return;
    }
    if (status.cbInQue == 0)
        return;
    const qsizetype before = m_pending.size();
    if (!readAvailable()) {
        lose();
        return;
    }
    if (m_pending.size() > before)
        emit received();
}

void WinSerialDevice::lose()
{
    m_poll.stop();
    if (!isOpen())
        return;
    CloseHandle(handleOf(m_handle)); // nothing to flush to a port that is gone
    m_handle = INVALID_HANDLE_VALUE;
    m_pending.clear();
    // Said once the call that found it has returned: whoever listens may then close or replace
    // this device.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isOpen())
                emit lost();
        },
        Qt::QueuedConnection);
}
