/*
 * Appends one line to a file through the Win32 API and reports failures in the system's own words.
 * The file's size, taken once after opening, steers the rest: it locates the last byte to check,
 * the place to write and the length to go back to if the write falls short.
 */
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

} // namespace

bool appendWholeLine(const QString &file, QByteArray line, QString *error)
{
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(file).utf16()),
                    GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = systemMessage(GetLastError());
        return false;
    }
    // The error code is passed in as an argument, so it is fetched before CloseHandle can change
    // it.
    const auto failed = [&](DWORD code) {
        *error = systemMessage(code);
        CloseHandle(handle);
        return false;
    };

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size))
        return failed(GetLastError());
    if (size.QuadPart > 0) {
        // When the last byte cannot be read, a line break too many costs only an empty line.
        LARGE_INTEGER last{};
        last.QuadPart = size.QuadPart - 1;
        char byte = 0;
        DWORD got = 0;
        if (!SetFilePointerEx(handle, last, nullptr, FILE_BEGIN) ||
            !ReadFile(handle, &byte, 1, &got, nullptr) || got != 1 || byte != '\n')
            line.prepend('\n');
    }

    // Reading the last byte moved the file pointer, so it is set to the end explicitly.
    if (!SetFilePointerEx(handle, size, nullptr, FILE_BEGIN))
        return failed(GetLastError());
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(handle, line.constData(), static_cast<DWORD>(line.size()), &written, nullptr);
    const DWORD writeError = GetLastError();
    if (!wrote || written != static_cast<DWORD>(line.size())) {
        if (written > 0 && SetFilePointerEx(handle, size, nullptr, FILE_BEGIN))
            SetEndOfFile(handle); // take the half line back
        // A write that succeeds but comes up short sets no error code, so a full disk is reported.
        return failed(wrote ? ERROR_DISK_FULL : writeError);
    }
    if (!FlushFileBuffers(handle))
        return failed(GetLastError());
    CloseHandle(handle);
    return true;
}

} // namespace History
