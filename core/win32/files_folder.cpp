// The files folder on Windows: the program's folder, except for a program under Program Files
// or the Windows folder, whose files live in %APPDATA%\Brenik-Tavrix-Setup\. Decided by the
// location alone, never by a write test, so that an elevated window and a command-line tool
// that is not elevated use the same files.
#include "core/files_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "core/win32/wide.h"

namespace brenik {

namespace {

bool IsSep(wchar_t c) {
    return c == L'\\' || c == L'/';
}

std::wstring WithSlash(std::wstring s) {
    if (s.empty() || !IsSep(s.back())) s.push_back(L'\\');
    return s;
}

// The full, long form of a folder, with '\' separators, ending in '\'.
std::wstring CanonicalFolder(const std::wstring& folder) {
    std::wstring w = folder;
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n != 0) {
        std::wstring full(n, L'\0');
        n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
        full.resize(n);
        w = full;
    }
    DWORD m = GetLongPathNameW(w.c_str(), nullptr, 0);
    if (m != 0) {
        std::wstring longer(m, L'\0');
        m = GetLongPathNameW(w.c_str(), longer.data(), m);
        longer.resize(m);
        w = longer;
    }
    return WithSlash(w);
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        out = path;
    CoTaskMemFree(path);
    return out;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty()) return false;
    const std::wstring f = WithSlash(folder);
    if (path.size() < f.size()) return false;
    return CompareStringOrdinal(path.c_str(), static_cast<int>(f.size()), f.c_str(),
                                static_cast<int>(f.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring win32::EnvironmentValue(const wchar_t* name) {
    // The length asked for first: a longer value than a buffer holds is reported as the size
    // it needs, and the buffer is left as it was.
    std::wstring value;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetEnvironmentVariableW(name, value.empty() ? nullptr : value.data(),
                                                static_cast<DWORD>(value.size()));
        if (n == 0) return {};
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.assign(n, L'\0');  // n counts the terminating null here
    }
    return {};  // changed while it was read
}

namespace {

std::string UserFilesFolder() {
    std::wstring base = KnownFolder(FOLDERID_RoamingAppData);
    if (base.empty()) base = win32::EnvironmentValue(L"APPDATA");
    std::wstring folder = WithSlash(base) + L"Brenik-Tavrix-Setup\\";
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    return win32::Narrow(folder);
}

}  // namespace

bool IsSystemFolder(const std::string& folder) {
    const std::wstring f = CanonicalFolder(win32::Widen(folder));
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
                                    &FOLDERID_ProgramFilesX64, &FOLDERID_Windows}) {
        const std::wstring k = KnownFolder(*id);
        if (!k.empty() && StartsWithFolder(f, CanonicalFolder(k))) return true;
    }
    // Where the known folders cannot be asked, the environment names them.
    for (const wchar_t* name :
         {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot"}) {
        const std::wstring value = win32::EnvironmentValue(name);
        if (!value.empty() && StartsWithFolder(f, CanonicalFolder(value))) return true;
    }
    return false;
}

std::string ProgramFolder() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return ".\\";
        if (n < buf.size()) {
            std::wstring path(buf.data(), n);
            const auto slash = path.find_last_of(L"\\/");
            if (slash == std::wstring::npos) return ".\\";
            return win32::Narrow(path.substr(0, slash + 1));
        }
        buf.resize(buf.size() * 2);
    }
}

std::string FilesFolderFor(const std::string& programFolder) {
    if (IsSystemFolder(programFolder)) return UserFilesFolder();
    std::string f = programFolder;
    if (f.empty() || (f.back() != '\\' && f.back() != '/')) f.push_back('\\');
    return f;
}

}  // namespace brenik
