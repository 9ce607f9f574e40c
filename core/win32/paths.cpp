/*
 * Windows file-system helpers for the core, each taking a UTF-8 path and widening it, so they do
 * not depend on the system's code page. They test for folders, check a file can be written before
 * a save, read a whole stream, join and create folders, tell whether a standard stream is a
 * console, and name reserved device names. Failures come back as errno values (Windows codes
 * through ErrnoOf), with 0 for success.
 */
#include "core/paths.h"

#include <windows.h>

#include <cerrno>

#include "core/device_names.h"
#include "core/win32/wide.h"

namespace brenik {

using win32::ErrnoOf;
using win32::Widen;

bool IsFolder(const std::string& path) {
    const DWORD a = GetFileAttributesW(Widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A missing file gives 0 because the save can create it. The read-only attribute gives EACCES
// before any open is tried. Opening for write with every sharing mode only probes access, and the
// handle is closed at once.
int CheckWritableFile(const std::string& path) {
    const std::wstring w = Widen(path);
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return 0;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (a & FILE_ATTRIBUTE_READONLY) return EACCES;
    HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_ACCESS_DENIED ? EACCES : 0;  // in use: the save says why
    }
    CloseHandle(h);
    return 0;
}

int ReadStream(const std::string& path, std::string& bytes) {
    bytes.clear();
    if (IsFolder(path)) return EISDIR;
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ErrnoOf(GetLastError());
    int err = 0;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            const DWORD e = GetLastError();
            // A broken pipe or end-of-file error ends the loop like a zero-byte read, so a pipe
            // whose writer has closed counts as fully read.
            if (e != ERROR_BROKEN_PIPE && e != ERROR_HANDLE_EOF) err = ErrnoOf(e);
            break;
        }
        if (n == 0) break;
        bytes.append(buf, n);
    }
    CloseHandle(h);
    return err;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// An empty folder leaves the name relative. For example, ("C:\x", "a.ini") becomes "C:\x\a.ini".
std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return EndsWithSeparator(folder) ? folder + name : folder + "\\" + name;
}

// Each prefix that ends before a separator is created, and then the whole path. For "C:\a\b" that
// is "C:" (skipped), "C:\a", then "C:\a\b". Parts that already exist are passed over. A last part
// that is an existing file passes the loop, so the final check returns ENOTDIR.
int MakeFolders(const std::string& path) {
    const std::wstring w = Widen(path);
    for (std::size_t i = 1; i <= w.size(); ++i) {
        if (i < w.size() && w[i] != L'\\' && w[i] != L'/') continue;
        const std::wstring part = w.substr(0, i);
        if (part.size() == 2 && part[1] == L':') continue;  // a drive
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return ErrnoOf(GetLastError());
    }
    return IsFolder(path) ? 0 : ENOTDIR;
}

bool IsTerminal(StdStream stream) {
    HANDLE h = GetStdHandle(stream == StdStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // GetConsoleMode succeeds only on a console handle, so output redirected to a file or pipe is
    // not a terminal.
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

std::string ReservedDeviceName(const std::string& path) {
    return WindowsDeviceName(path);
}

}  // namespace brenik
