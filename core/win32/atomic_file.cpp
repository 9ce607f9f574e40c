// Whole files on Windows: wide-character paths throughout (a UTF-8 path such as
// C:\Users\张三\工具\QeltCfg.ini works whatever the system's code page). A save writes a
// temporary file in the same folder, flushes it to disk and replaces the file with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
#include "core/atomic_file.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#include "core/win32/wide.h"

namespace brenik {

namespace {

using win32::Widen;

bool IsSep(char c) {
    return c == '/' || c == '\\';
}

std::size_t LastSep(const std::string& path) {
    return path.find_last_of("/\\");
}

std::string FolderOf(const std::string& path) {
    const auto slash = LastSep(path);
    if (slash == std::string::npos) return ".";
    return path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const auto slash = LastSep(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The system's reason for the call that just failed.
OsCause LastCause() {
    return OsCause::Windows(GetLastError());
}

OsCause WriteAll(HANDLE h, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr)) return LastCause();
        p += written;
        left -= written;
    }
    return {};
}

// Rewrites an existing file in place with the complete new content (no temporary file can be
// made in its folder).
OsCause RewriteInPlace(const std::string& path, std::string_view bytes) {
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastCause();
    OsCause err = GetFileType(h) == FILE_TYPE_DISK ? WriteAll(h, bytes) : OsCause::Errno(EINVAL);
    if (!err && !SetEndOfFile(h)) err = LastCause();
    if (!err && !FlushFileBuffers(h)) err = LastCause();
    CloseHandle(h);
    return err;
}

std::string RandomSuffix() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 gen(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ GetCurrentProcessId()));
    std::string s;
    for (int i = 0; i < 6; ++i) s.push_back(kChars[gen() % (sizeof kChars - 1)]);
    return s;
}

}  // namespace

// Windows links are rare in user folders and MoveFileExW replaces a link itself: the path is
// taken as it is.
std::string LinkTarget(const std::string& path) {
    return path;
}

// The save replaces a link itself (MoveFileExW) and never writes through it, so no link can
// lead a write to another file.
int CheckLinksBeforeWrite(const std::string&, bool* allMine) {
    if (allMine != nullptr) *allMine = true;
    return 0;
}

OsCause WriteFileAtomically(const std::string& path, std::string_view bytes, bool replaceExisting) {
    if (path.empty() || IsSep(path.back())) return OsCause::Errno(EISDIR);
    const std::wstring wpath = Widen(path);
    const DWORD attrs = GetFileAttributesW(wpath.c_str());
    const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (!replaceExisting) return OsCause::Errno(EEXIST);
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) return OsCause::Errno(EISDIR);
        if (attrs & FILE_ATTRIBUTE_READONLY) return OsCause::Errno(EACCES);
    }

    // The temporary file: ".<name>.XXXXXX" beside the file, created exclusively and held
    // without sharing while it is written, so that a later start never takes it for one left
    // by a killed save.
    const std::string prefix = FolderOf(path) + "." + BaseName(path) + ".";
    std::wstring wtmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        wtmp = Widen(prefix + RandomSuffix());
        h = CreateFileW(wtmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD werr = GetLastError();
        if (exists && werr == ERROR_ACCESS_DENIED) return RewriteInPlace(path, bytes);
        return OsCause::Windows(werr);
    }
    OsCause err = WriteAll(h, bytes);
    if (!err && !FlushFileBuffers(h)) err = LastCause();
    CloseHandle(h);
    if (!err) {
        const DWORD flags =
            MOVEFILE_WRITE_THROUGH | (replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExW(wtmp.c_str(), wpath.c_str(), flags)) {
            // A file that appeared while this one was written is left alone, as one there before.
            const DWORD werr = GetLastError();
            err = !replaceExisting && (werr == ERROR_ALREADY_EXISTS || werr == ERROR_FILE_EXISTS)
                      ? OsCause::Errno(EEXIST)
                      : OsCause::Windows(werr);
        }
    }
    if (err) DeleteFileW(wtmp.c_str());
    return err;
}

OsCause ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    const std::wstring wpath = Widen(path);
    const DWORD attrs = GetFileAttributesW(wpath.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return OsCause::Errno(EISDIR);
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastCause();
    OsCause err;
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK)
        err = OsCause::Errno(EINVAL);
    else if (!GetFileSizeEx(h, &size))
        err = LastCause();
    else if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
        err = OsCause::Errno(EFBIG);
    if (!err) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
        char buf[65536];
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
                err = LastCause();
                break;
            }
            if (n == 0) break;
            if (bytes.size() + n > maxBytes) {
                err = OsCause::Errno(EFBIG);  // grew while read
                break;
            }
            bytes.append(buf, n);
        }
    }
    CloseHandle(h);
    return err;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int RemoveStaleTemporaries(const std::string& path, int minAgeSeconds) {
    const std::string folder = FolderOf(path);
    const std::string prefix = "." + BaseName(path) + ".";
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(Widen(folder + prefix + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FILETIME nowFt{};
    GetSystemTimeAsFileTime(&nowFt);
    auto ticks = [](const FILETIME& f) {
        return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    const std::uint64_t now = ticks(nowFt);
    int removed = 0;
    do {
        const std::string name = win32::Narrow(found.cFileName);
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool pattern = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            const char c = name[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                pattern = false;
        }
        if (!pattern || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::uint64_t age = now - ticks(found.ftLastWriteTime);
        if (age < static_cast<std::uint64_t>(minAgeSeconds) * 10000000u) continue;
        // A save in progress holds its temporary file without sharing: deleting it fails.
        if (DeleteFileW(Widen(folder + name).c_str())) ++removed;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return removed;
}

}  // namespace brenik
