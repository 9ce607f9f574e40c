// brenikctl's words and streams on Windows. The words come from the wide command line. The C
// library streams are switched to binary mode (no CR added before LF), so that output to a
// pipe or file is byte for byte that of the Linux build. A stream that is a console is
// redirected into a pipe whose reader thread turns the UTF-8 text into wide characters for
// WriteConsoleW on a duplicate of the console handle: Chinese shows whatever the console's
// code page is. Ctrl-C and Ctrl-Break come as console events.
#include "cli/program_io.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/win32/wide.h"

namespace brenik::cli {

namespace {

// Copies UTF-8 from a pipe to a console as wide characters, keeping a character that a read
// cut in two for the next read.
void PumpToConsole(HANDLE pipe, HANDLE console) {
    std::string pending;
    char buf[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(pipe, buf, sizeof buf, &n, nullptr) || n == 0) break;
        pending.append(buf, n);
        // Whole characters only: stop before an incomplete sequence at the end.
        std::size_t cut = pending.size();
        for (std::size_t back = 1; back <= 3 && back <= pending.size(); ++back) {
            const auto c = static_cast<unsigned char>(pending[pending.size() - back]);
            if ((c & 0xC0) == 0x80) continue;  // a continuation byte
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > back) cut = pending.size() - back;
            break;
        }
        const std::wstring w = win32::Widen(std::string_view(pending).substr(0, cut));
        pending.erase(0, cut);
        DWORD written = 0;
        if (!w.empty())
            WriteConsoleW(console, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
    }
    if (!pending.empty()) {
        const std::wstring w = win32::Widen(pending);
        DWORD written = 0;
        WriteConsoleW(console, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
    }
    CloseHandle(pipe);
}

struct ConsoleRedirect {
    int fd = -1;
    std::thread pump;
};

ConsoleRedirect g_redirects[2];
// Whether standard output and error were consoles when the program started (their handles
// are pipes afterwards).
bool g_console[2] = {false, false};

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// A handle of the program's own to the console: _dup2 closes the handle a descriptor had,
// which is the console handle itself (standard output and error often share it).
HANDLE OwnCopy(HANDLE original) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// Puts a pipe under descriptor `fd` whose reader writes to `console` (an own copy, which the
// reader closes at the end).
void RedirectToConsole(int fd, HANDLE console, ConsoleRedirect& r) {
    if (console == nullptr) return;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
        CloseHandle(console);
        return;
    }
    const int pipeFd = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_BINARY | _O_WRONLY);
    if (pipeFd < 0) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        CloseHandle(console);
        return;
    }
    if (_dup2(pipeFd, fd) != 0) {
        _close(pipeFd);
        CloseHandle(readEnd);
        CloseHandle(console);
        return;
    }
    _close(pipeFd);
    r.fd = fd;
    r.pump = std::thread([readEnd, console] {
        PumpToConsole(readEnd, console);
        CloseHandle(console);
    });
}

// Shows everything written so far and ends the console pumps; once, from whichever thread
// comes first (the end of main or an interrupt).
std::mutex g_drainLock;
void DrainOutput() {
    std::lock_guard<std::mutex> lock(g_drainLock);
    std::fflush(stdout);
    std::fflush(stderr);
    for (auto& r : g_redirects) {
        if (r.fd < 0) continue;
        _close(r.fd);  // the last writer: the pump reads the end of the pipe
        if (r.pump.joinable()) r.pump.join();
        r.fd = -1;
    }
}

void (*volatile g_watcher)(int) = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_watcher != nullptr) {
        g_watcher(SIGINT);
        return TRUE;
    }
    // This runs on a thread of its own while the command waits: say what was sent, show
    // everything, end.
    std::fprintf(stderr, "brenikctl: interrupted (%s): %s\n",
                 event == CTRL_C_EVENT ? "Ctrl-C" : "Ctrl-Break", CurrentInterruptNote());
    DrainOutput();
    ExitProcess(130);
}

}  // namespace

std::vector<std::string> CommandWords(int, char**) {
    std::vector<std::string> words;
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) return words;
    for (int i = 1; i < n; ++i) words.push_back(win32::Narrow(wide[i]));
    LocalFree(wide);
    return words;
}

StandardStreams::StandardStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    // Both consoles are copied before either descriptor changes.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
    g_console[0] = IsConsole(out);
    g_console[1] = IsConsole(err);
    const HANDLE outCopy = g_console[0] ? OwnCopy(out) : nullptr;
    const HANDLE errCopy = g_console[1] ? OwnCopy(err) : nullptr;
    RedirectToConsole(_fileno(stdout), outCopy, g_redirects[0]);
    RedirectToConsole(_fileno(stderr), errCopy, g_redirects[1]);
}

StandardStreams::~StandardStreams() {
    DrainOutput();
}

bool OutputIsTerminal() {
    return g_console[0];
}

bool OutputAndErrorAreOneFile() {
    // Two handles of one console show their lines in the same window.
    if (g_console[0] && g_console[1]) return true;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
    if (out == err) return true;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return GetFileInformationByHandle(out, &a) != 0 && GetFileInformationByHandle(err, &b) != 0 &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

void HandleInterrupts() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void OnUserInterrupt(void (*handler)(int)) {
    g_watcher = handler;
}

}  // namespace brenik::cli
