/*
 * Converts between UTF-8 and UTF-16 for the wide Windows calls, and turns Windows error codes into
 * portable forms: an errno value, an error kind and a text. A code's kind comes from ErrnoOf,
 * whose errno then goes to ErrorKindOfErrno. Its text comes from the system's message table and is
 * narrowed back to UTF-8. WindowsErrorText and WindowsErrorKind only forward to the win32
 * functions.
 */
#include "core/sys_error.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "core/error.h"
#include "core/win32/wide.h"

namespace brenik {

namespace win32 {

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call has no output buffer and only measures: n is the count of UTF-16 units, so
    // the string is sized exactly before the second call fills it.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    // The same two passes: measure the UTF-8 byte count, then convert into a string of exactly
    // that size.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

int ErrnoOf(unsigned long winError) {
    switch (winError) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_BUSY:
        case ERROR_PIPE_BUSY:
            return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_BAD_PATHNAME:
            return EINVAL;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_SUPPORTED:
            return ENOSYS;
        case ERROR_OPERATION_ABORTED:
            return EINTR;
        case ERROR_SEM_TIMEOUT:
        case WAIT_TIMEOUT:
            return ETIMEDOUT;
        default:
            // Every code not listed above, unknown ones included, lands here, so only
            // ERROR_SUCCESS maps to 0.
            return EIO;
    }
}

}  // namespace win32

// The C library's texts for errno values (the same English as on Linux for the common ones).
std::string ErrnoText(int err) {
    char buf[256] = {};
    // An empty text, a failing call or the library's "Unknown error" text all fall back to a
    // numbered text, e.g. "error 42" for err = 42.
    if (strerror_s(buf, sizeof buf, err) == 0 && buf[0] != '\0' &&
        std::strncmp(buf, "Unknown error", 13) != 0)
        return std::string(buf);
    return "error " + std::to_string(err);
}

std::string win32::ErrorText(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
        0, nullptr);
    std::string s;
    if (n != 0 && text != nullptr) {
        std::wstring w(text, n);
        // Trailing CR, LF, space and period are all trimmed, so that the text can be placed inside
        // a longer sentence.
        while (!w.empty() &&
               (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.'))
            w.pop_back();
        s = win32::Narrow(w);
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the buffer, so it is released here
    // even when n is 0.
    if (text != nullptr) LocalFree(text);
    // An unknown code, or a text that trims to nothing, reads as "Windows error 1234" for code
    // 1234.
    if (s.empty()) s = "Windows error " + std::to_string(code);
    return s;
}

ErrorKind win32::ErrorKindOf(unsigned long code) {
    // The errno is only a step between: ERROR_SHARING_VIOLATION becomes EBUSY, and
    // ErrorKindOfErrno picks the kind for EBUSY.
    return ErrorKindOfErrno(ErrnoOf(code));
}

std::string WindowsErrorText(unsigned long code) {
    return win32::ErrorText(code);
}

ErrorKind WindowsErrorKind(unsigned long code) {
    return win32::ErrorKindOf(code);
}

}  // namespace brenik
