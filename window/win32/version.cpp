// The version on Windows: read back from the running program file's version resource, the way
// Explorer shows it.
#include <windows.h>
#include <winver.h>

#include <vector>

#include "core/win32/wide.h"
#include "window/version.h"
#include "window/win32/version_resource.h"

namespace brenik {

namespace {

// The running program file's full path, however long.
std::wstring ProgramPath() {
    // Starts at MAX_PATH and doubles while the name fills the buffer. A result equal to the size
    // means the name was cut, so only n < size proves the whole path; 0 is a failure and gives an
    // empty path.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string VersionTextOf(const std::wstring& path) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
    if (size == 0) return {};
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return {};
    void* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" is the fixed part. It must be at least a VS_FIXEDFILEINFO long and carry
    // the signature before its numbers are read.
    if (!VerQueryValueW(info.data(), L"\\", &fixed, &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto* f = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (f->dwSignature != VS_FFI_SIGNATURE) return {};
    // Each DWORD holds two parts, high word first: dwFileVersionMS 0x00050000 gives major 5 and
    // minor 0.
    return FormatVersionText(HIWORD(f->dwFileVersionMS), LOWORD(f->dwFileVersionMS),
                             HIWORD(f->dwFileVersionLS), LOWORD(f->dwFileVersionLS));
}

}  // namespace

std::string FileVersionText(const std::string& path) {
    return VersionTextOf(win32::Widen(path));
}

std::string GetVersionText() {
    const std::wstring path = ProgramPath();
    // Without the program's path there is nothing to read, so the text is empty, as for a file
    // without version information.
    return path.empty() ? std::string() : VersionTextOf(path);
}

}  // namespace brenik
