// Presses Ctrl-C or Ctrl-Break for a program in this console, at a known moment:
//   console_ctrl.exe c|break FILE TEXT PROGRAM [ARGS...]
// starts PROGRAM in this console, waits until FILE holds TEXT (a simulator's log line), then
// sends the console event to PROGRAM (Ctrl-C: to every program of the console, this one
// ignoring it; Ctrl-Break: to PROGRAM's process group), and ends with PROGRAM's exit code
// (255 when FILE never held TEXT within 60 s: the program is then ended).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

BOOL WINAPI IgnoreHere(DWORD) {
    return TRUE;
}  // the event is for the program, not for us

bool FileHolds(const wchar_t* path, const std::string& text) {
    HANDLE h =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
    CloseHandle(h);
    return bytes.find(text) != std::string::npos;
}

std::string Narrow(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

// The program's command line from the words after the first four, quoted as given.
std::wstring CommandLineFrom(const wchar_t* whole) {
    // Skip this program's name and its three words, respecting quotes.
    const wchar_t* p = whole;
    for (int word = 0; word < 4 && *p != L'\0'; ++word) {
        while (*p == L' ' || *p == L'\t') ++p;
        bool quoted = false;
        while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
            if (*p == L'"') quoted = !quoted;
            ++p;
        }
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fputs("usage: console_ctrl c|break FILE TEXT PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    const DWORD event = std::wcscmp(argv[1], L"break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    const std::string text = Narrow(argv[3]);
    SetConsoleCtrlHandler(IgnoreHere, TRUE);
    std::wstring command = CommandLineFrom(GetCommandLineW());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Ctrl-Break goes to the program's own process group; Ctrl-C to the whole console (a new
    // group would have Ctrl-C turned off).
    const DWORD flags = event == CTRL_BREAK_EVENT ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &si, &pi)) {
        std::fprintf(stderr, "console_ctrl: cannot start the program (error %lu)\n",
                     GetLastError());
        return 2;
    }
    bool seen = false;
    for (int i = 0; i < 600 && !seen; ++i) {
        if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
        seen = FileHolds(argv[2], text);
    }
    DWORD code = 255;
    if (seen) {
        Sleep(300);
        if (!GenerateConsoleCtrlEvent(event, event == CTRL_BREAK_EVENT ? pi.dwProcessId : 0))
            std::fprintf(stderr, "console_ctrl: no console event (error %lu)\n", GetLastError());
        WaitForSingleObject(pi.hProcess, 30000);
        GetExitCodeProcess(pi.hProcess, &code);
    } else if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &code);
        std::fprintf(stderr,
                     "console_ctrl: the program ended (%lu) before the file held the text\n", code);
        code = 255;
    } else {
        TerminateProcess(pi.hProcess, 255);
    }
    if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 255);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
