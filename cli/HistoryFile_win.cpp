#include "HistoryFile.h"

#include <QDir>

#include <windows.h>

namespace History {

namespace {

QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // System messages end in a line break, which trimmed() removes.
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("error %1").arg(code);
    // FormatMessageW allocated the text; on failure the pointer is still null, which LocalFree
    // accepts.
    LocalFree(text);
    return message;
}

// The byte that appenders lock while they append: far beyond any history's end, so that readers
// of the file are never held up by it.
OVERLAPPED appendersLock()
{
    OVERLAPPED at{};
    at.OffsetHigh = 0x40000000;
    return at;
}

// Removes the part of a line that a full disk cut short, when it is still the file's end: the
// file is then as long as before plus that part, so no other program has appended since.
void takeBack(const wchar_t *name, LARGE_INTEGER before, DWORD part)
{
    const HANDLE handle = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return; // the reader shows the half line as not an entry
    LARGE_INTEGER now{};
    if (GetFileSizeEx(handle, &now) && now.QuadPart == before.QuadPart + part &&
        SetFilePointerEx(handle, before, nullptr, FILE_BEGIN))
        SetEndOfFile(handle);
    CloseHandle(handle);
}

} // namespace

bool appendWholeLine(const QString &file, QByteArray line, QString *error)
{
    const QString native = QDir::toNativeSeparators(file);
    const auto name = reinterpret_cast<const wchar_t *>(native.utf16());
    // Append access without write access: every write goes to the end of the file as it is at
    // that moment, so two programs appending at once each add a whole line of their own. Wine
    // finds that end before it writes, not as it writes; so the append also holds a lock that
    // every appender takes, which keeps the line-break check and the write together as well.
    const HANDLE handle =
        CreateFileW(name, GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = systemMessage(GetLastError());
        return false;
    }
    const auto failed = [&](DWORD code) {
        *error = systemMessage(code);
        CloseHandle(handle); // which releases the lock
        return false;
    };
    OVERLAPPED lock = appendersLock();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lock))
        return failed(GetLastError());

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size))
        return failed(GetLastError());
    if (size.QuadPart > 0) {
        // When the last byte cannot be read, a line break too many costs only an empty line.
        OVERLAPPED at{};
        const quint64 last = quint64(size.QuadPart - 1);
        at.Offset = DWORD(last & 0xffffffffu);
        at.OffsetHigh = DWORD(last >> 32);
        char byte = 0;
        DWORD got = 0;
        if (!ReadFile(handle, &byte, 1, &got, &at) || got != 1 || byte != '\n')
            line.prepend('\n');
    }

    DWORD written = 0;
    const BOOL wrote =
        WriteFile(handle, line.constData(), static_cast<DWORD>(line.size()), &written, nullptr);
    const DWORD writeError = GetLastError();
    if (!wrote || written != static_cast<DWORD>(line.size())) {
        if (written > 0)
            takeBack(name, size, written);
        return failed(wrote ? ERROR_DISK_FULL : writeError);
    }
    if (!FlushFileBuffers(handle))
        return failed(GetLastError());
    UnlockFileEx(handle, 0, 1, 0, &lock);
    CloseHandle(handle);
    return true;
}

} // namespace History
