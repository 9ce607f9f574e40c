// Start-up benchmark of the Windows build: from creating the process to its main window shown,
// painted and waiting for input, and the process's peak working set at that moment, for
// brenik-setup.exe, for a minimal Win32 window program with the same manifest and font
// (startup_minimal_win.exe) and for the main window's controls and texts from the description
// with nothing of the program behind them (startup_described_win.exe), run in turns; prints
// medians and their ratios. Not a test.
//
//   startup_bench_win RUNS SETUP_EXE MINIMAL_EXE [DESCRIBED_EXE]
//
// Both programs are watched from outside the same way, so neither needs an option for it:
// the window is "shown" when a visible top-level window of the process has the class asked
// for, nothing of the process is left to paint and the program has handled a message sent
// after that. Each program is then closed as a user closes it (WM_CLOSE).
#include <windows.h>

#include <psapi.h>

#include "winui/control_ids.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    const wchar_t* cls;
    HWND hwnd = nullptr;
};
BOOL CALLBACK FindTop(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    wchar_t cls[128] = {};
    GetClassNameW(h, cls, 128);
    if (pid == f->pid && IsWindowVisible(h) && lstrcmpW(cls, f->cls) == 0) {
        f->hwnd = h;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK AnyToPaint(HWND h, LPARAM lp) {
    if (IsWindowVisible(h) && GetUpdateRect(h, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(lp) = true;
        return FALSE;
    }
    return TRUE;
}
bool Painted(HWND top) {
    bool pending = GetUpdateRect(top, nullptr, FALSE) != 0;
    if (!pending) EnumChildWindows(top, AnyToPaint, reinterpret_cast<LPARAM>(&pending));
    return !pending;
}

struct Run {
    double ms = -1;
    double visibleMs = -1;  // its window first seen visible
    double peakMiB = 0;
    std::string failure;  // why no figure: how the process ended
};

double Now() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

Run Measure(const std::wstring& exe, const wchar_t* cls) {
    Run r;
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double start = Now();
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return r;
    Found f{pi.dwProcessId, cls};
    bool shown = false;
    while (Now() - start < 60000 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        if (!f.hwnd) {
            EnumWindows(FindTop, reinterpret_cast<LPARAM>(&f));
            if (f.hwnd) r.visibleMs = Now() - start;
        }
        if (f.hwnd && Painted(f.hwnd)) {
            DWORD_PTR res = 0;
            SendMessageTimeoutW(f.hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &res);
            if (Painted(f.hwnd)) {
                shown = true;
                break;
            }
        }
        Sleep(1);
    }
    if (shown) {
        r.ms = Now() - start;
        PROCESS_MEMORY_COUNTERS pmc{};
        pmc.cb = sizeof pmc;
        if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc))
            r.peakMiB = static_cast<double>(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
        PostMessageW(f.hwnd, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
        r.ms = -1;
        r.failure = shown ? "did not end within 15 s of its close" : "no window within 60 s";
    } else if (!shown) {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        char text[96];
        std::snprintf(text, sizeof text, "ended after %.0f ms with status %lu without a window",
                      Now() - start, static_cast<unsigned long>(code));
        r.failure = text;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> ms, visible, peak;
    void Add(const Run& r) {
        ms.push_back(r.ms);
        visible.push_back(r.visibleMs);
        peak.push_back(r.peakMiB);
    }
    double Min() const { return *std::min_element(ms.begin(), ms.end()); }
    void Print(const char* name) const {
        std::printf(
            "%-22s median %7.1f ms (min %7.1f, max %7.1f; visible at %7.1f)   "
            "peak working set median %5.1f MiB\n",
            name, Median(ms), Min(), *std::max_element(ms.begin(), ms.end()), Median(visible),
            Median(peak));
    }
};

// One program's figures over another's: the medians, and the fastest starts (on a busy
// machine the median carries the other programs' load; the fastest start the least of it).
// (The processes' CPU times are left out: Wine tells nearly the same figure for every program.)
void PrintRatio(const char* label, const Series& a, const Series& b, const char* goal) {
    std::printf("%s: time %.2fx (fastest starts %.2fx), peak working set %.2fx (goal: %s)\n", label,
                Median(a.ms) / Median(b.ms), a.Min() / b.Min(), Median(a.peak) / Median(b.peak),
                goal);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: startup_bench_win RUNS SETUP_EXE MINIMAL_EXE [DESCRIBED_EXE]\n", stderr);
        return 2;
    }
    const int runs = std::max(1, _wtoi(argv[1]));
    struct Program {
        const wchar_t* exe;
        const wchar_t* cls;
        const char* name;
        Series series;
    };
    std::vector<Program> programs = {
        {argv[2], brenik::winui::kMainWindowClass, "brenik-setup.exe", {}},
        {argv[3], L"BrenikStartupMinimal", "startup_minimal_win.exe", {}},
    };
    if (argc == 5)
        programs.push_back({argv[4], L"BrenikStartupDescribed", "startup_described_win.exe", {}});
    int failed = 0;
    // One start of each first, not counted: the system's caches (fonts, DLLs) are then warm
    // for all alike.
    for (const Program& p : programs) Measure(p.exe, p.cls);
    for (int i = 0; i < runs; ++i) {
        for (Program& p : programs) {
            const Run r = Measure(p.exe, p.cls);
            // A start without a figure is told and left out; the medians are of the others.
            if (r.ms < 0) {
                std::printf("run %d: %s %s\n", i + 1, p.name, r.failure.c_str());
                ++failed;
            } else {
                p.series.Add(r);
            }
        }
    }
    for (const Program& p : programs) {
        if (p.series.ms.empty()) {
            std::fprintf(stderr, "startup_bench_win: no figures for %s\n", p.name);
            return 1;
        }
    }
    std::printf("start-up to the window shown and idle, %d runs each, in turns\n", runs);
    const Series& setup = programs[0].series;
    const Series& minimal = programs[1].series;
    setup.Print("brenik-setup.exe");
    minimal.Print("minimal Win32 window");
    if (programs.size() > 2) programs[2].series.Print("described controls");
    PrintRatio("brenik-setup.exe / minimal window", setup, minimal, "at most 1.3x each");
    if (programs.size() > 2)
        PrintRatio("brenik-setup.exe / described controls", setup, programs[2].series,
                   "at most 1.1x");
    return failed == 0 ? 0 : 1;
}
