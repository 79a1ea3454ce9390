#include "WinSerialDevice.h"

#include "PortNames.h"
#include "SioCodes.h"

#include <QDeadlineTimer>
#include <QWinEventNotifier>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Reads in a row that bring nothing, on a port whose state can still be read, before the port
// counts as gone: a driver that completes reads at once without data would otherwise keep the
// event loop busy.
constexpr int MaxEmptyReads = 3;
// How long closing waits for the driver to give back a cancelled read or write, in milliseconds.
constexpr DWORD CancelTimeout = 1000;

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

struct WinSerialDevice::Io
{
    OVERLAPPED overlapped{};
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr); // manual reset, as I/O needs
    char bytes[4096];
    DWORD size = 0; // asked for, or handed over

    Io() = default;
    ~Io() { CloseHandle(event); }
    Io(const Io &) = delete;
    Io &operator=(const Io &) = delete;

    void arm()
    {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event;
        ResetEvent(event);
    }
    bool finished() const { return overlapped.Internal != STATUS_PENDING; }
};

WinSerialDevice::WinSerialDevice(qint32 portIndex, QObject *parent)
    : SerialDevice(parent), m_path(QStringLiteral("\\\\.\\") + unitPortName(portIndex)),
      m_handle(INVALID_HANDLE_VALUE), m_read(std::make_unique<Io>()),
      m_write(std::make_unique<Io>()),
      m_readDone(std::make_unique<QWinEventNotifier>(m_read->event)),
      m_writeDone(std::make_unique<QWinEventNotifier>(m_write->event))
{
    m_readDone->setEnabled(false);
    m_writeDone->setEnabled(false);
    connect(m_readDone.get(), &QWinEventNotifier::activated, this, &WinSerialDevice::onReadDone);
    connect(m_writeDone.get(), &QWinEventNotifier::activated, this, &WinSerialDevice::onWriteDone);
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
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return openFailure(GetLastError());

    // A read waits for what it asks for, however long; a write the driver does not take within
    // a short while ends with what it took.
    COMMTIMEOUTS timeouts{};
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
    m_queued.clear();
    m_emptyReads = 0;
    m_readDone->setEnabled(true);
    m_writeDone->setEnabled(true);
    if (!startRead()) {
        closeHandle();
        return SioOpenFailed;
    }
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
    m_queued.append(static_cast<char>(byte));
    if (m_writing || startWrite())
        return SioOk;
    // Refused at once: nothing else was queued, as a write is started whenever bytes are.
    m_queued.clear();
    quint32 waiting = 0;
    if (!checkLine(&waiting))
        lose();
    return SioWriteFailed;
}

QByteArray WinSerialDevice::takeReceived()
{
    while (finishRead()) {
    }
    return std::exchange(m_pending, QByteArray());
}

void WinSerialDevice::discardPendingInput()
{
    if (isOpen()) {
        // A read under way may have asked for bytes that the purge takes away: it would wait for
        // new ones in their place. It is cancelled, and a fresh one started after the purge.
        cancelRead();
        PurgeComm(handleOf(m_handle), PURGE_RXCLEAR);
        if (!m_reading && !startRead())
            lose();
    }
    m_pending.clear();
}

void WinSerialDevice::close()
{
    if (!isOpen())
        return;
    // Bytes still queued go out first: a '9' written just before the window closes must not be
    // lost. With no flow control this takes a millisecond a byte at most.
    if (m_writing)
        waitForWritten(CloseDrainTimeout);
    if (!isOpen())
        return; // it went away meanwhile
    FlushFileBuffers(handleOf(m_handle));
    closeHandle();
}

bool WinSerialDevice::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

bool WinSerialDevice::waitForWritten(int msecs)
{
    const QDeadlineTimer deadline(qMax(0, msecs));
    while (isOpen() && m_writing) {
        if (!m_write->finished() &&
            WaitForSingleObject(m_write->event, static_cast<DWORD>(deadline.remainingTime())) !=
                WAIT_OBJECT_0)
            return false;
        finishWrite();
    }
    return isOpen() && m_queued.isEmpty();
}

void WinSerialDevice::onReadDone()
{
    bool arrived = false;
    while (finishRead())
        arrived = true;
    if (!m_reading)
        ResetEvent(m_read->event); // closed: no wake-up again for a read that is no more
    if (arrived)
        emit received();
}

void WinSerialDevice::onWriteDone()
{
    finishWrite();
}

bool WinSerialDevice::startRead()
{
    quint32 waiting = 0;
    if (!checkLine(&waiting))
        return false;
    m_read->arm();
    m_read->size = std::clamp<DWORD>(waiting, 1, sizeof m_read->bytes);
    if (!ReadFile(handleOf(m_handle), m_read->bytes, m_read->size, nullptr, &m_read->overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
        return false;
    // Finished at once or not, its completion is taken as any other.
    m_reading = true;
    return true;
}

bool WinSerialDevice::finishRead()
{
    if (!isOpen() || !m_reading || !m_read->finished())
        return false;
    m_reading = false;
    DWORD got = 0;
    const bool read = GetOverlappedResult(handleOf(m_handle), &m_read->overlapped, &got, FALSE);
    got = read ? std::min(got, m_read->size) : 0;
    m_pending.append(m_read->bytes, static_cast<qsizetype>(got));
    m_emptyReads = read && got > 0 ? 0 : m_emptyReads + 1;
    // startRead() looks at the line first: a port that has gone away fails it.
    if (m_emptyReads > MaxEmptyReads || !startRead()) {
        lose();
        return false;
    }
    return got > 0;
}

void WinSerialDevice::cancelRead()
{
    if (!m_reading)
        return;
    if (!m_read->finished())
        CancelIoEx(handleOf(m_handle), &m_read->overlapped);
    if (WaitForSingleObject(m_read->event, CancelTimeout) != WAIT_OBJECT_0)
        return; // still under way: it stays the read in progress
    DWORD got = 0;
    GetOverlappedResult(handleOf(m_handle), &m_read->overlapped, &got, FALSE);
    m_reading = false;
}

bool WinSerialDevice::startWrite()
{
    m_write->arm();
    m_write->size = static_cast<DWORD>(std::min<qsizetype>(m_queued.size(), sizeof m_write->bytes));
    std::memcpy(m_write->bytes, m_queued.constData(), m_write->size);
    const BOOL done =
        WriteFile(handleOf(m_handle), m_write->bytes, m_write->size, nullptr, &m_write->overlapped);
    if (!done && GetLastError() != ERROR_IO_PENDING)
        return false;
    m_writing = true;
    if (done)
        finishWrite(); // the driver took it at once: counted at once
    return true;
}

bool WinSerialDevice::finishWrite()
{
    if (!isOpen() || !m_writing || !m_write->finished())
        return false;
    m_writing = false;
    DWORD took = 0;
    const bool wrote = GetOverlappedResult(handleOf(m_handle), &m_write->overlapped, &took, FALSE);
    ResetEvent(m_write->event); // taken here: no wake-up for it later
    took = std::min(took, m_write->size);
    m_queued.remove(0, took);
    if (took > 0)
        emit written(took);
    if (!isOpen())
        return true;
    if (!wrote || took < m_write->size) {
        // Not taken within the time-out, or refused: a port that has gone away is lost, one
        // that is still there drops what was queued and goes on.
        quint32 waiting = 0;
        if (!wrote && !checkLine(&waiting))
            lose();
        else
            dropQueuedWrites();
        return true;
    }
    if (!m_queued.isEmpty() && !startWrite()) {
        quint32 waiting = 0;
        if (checkLine(&waiting))
            dropQueuedWrites();
        else
            lose();
    }
    return true;
}

bool WinSerialDevice::checkLine(quint32 *waiting)
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handleOf(m_handle), &errors, &status))
        return false;
    *waiting = status.cbInQue;
    if (errors & (CE_FRAME | CE_OVERRUN | CE_RXPARITY | CE_RXOVER))
        emit lineError();
    return true;
}

void WinSerialDevice::dropQueuedWrites()
{
    m_queued.clear();
    emit writeFailed();
}

void WinSerialDevice::lose()
{
    if (!isOpen())
        return;
    // What the driver took before it went away still counts as sent.
    if (m_writing && m_write->finished()) {
        DWORD took = 0;
        GetOverlappedResult(handleOf(m_handle), &m_write->overlapped, &took, FALSE);
        m_writing = false;
        took = std::min(took, m_write->size);
        if (took > 0)
            emit written(took);
    }
    closeHandle(); // nothing to flush to a port that is gone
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

void WinSerialDevice::closeHandle()
{
    m_readDone->setEnabled(false);
    m_writeDone->setEnabled(false);
    const HANDLE port = handleOf(m_handle);
    // The driver writes into the read's buffer until the read is given back: wait for that.
    CancelIoEx(port, nullptr);
    for (const auto &[under, io] :
         {std::pair{m_reading, m_read.get()}, {m_writing, m_write.get()}}) {
        if (under && !io->finished())
            WaitForSingleObject(io->event, CancelTimeout);
        ResetEvent(io->event);
    }
    CloseHandle(port);
    m_handle = INVALID_HANDLE_VALUE;
    m_reading = false;
    m_writing = false;
    m_pending.clear();
    m_queued.clear();
}
