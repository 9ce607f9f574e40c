// The single-copy guard across processes, with windows (under Wine on a display of the test's
// own): a later start restores the first copy's main window and brings its pop-up to the front
// (not a disabled one), passing its right to the foreground on first; starts made together end
// with one registered copy; a copy whose window is gone, or that ended without publishing it,
// does not hold later starts back.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/instance_guard.h"
#include "core/win32/guard_calls.h"
#include "tests/win32/guard_test_names.h"

namespace brenik {
namespace {

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

// A helper program of the test, started with `args`.
class Helper {
  public:
    Helper(const wchar_t* program, const std::wstring& args) {
        std::wstring cmd = L"\"" + BesideThisProgram(program) + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &si, &pi_) != FALSE;
    }
    ~Helper() {
        if (!started_) return;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(pi_.hProcess, 99);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    bool Started() const { return started_; }
    HANDLE Process() const { return pi_.hProcess; }
    DWORD Pid() const { return pi_.dwProcessId; }
    bool Running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code after at most `ms`; -1 while it still runs.
    long Exit(DWORD ms) const {
        if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return static_cast<long>(code);
    }

  private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// What the guard asked of the system to bring the running copy forward, in order (the calls
// still go through to the system).
std::vector<std::string> g_calls;
win32::GuardForegroundCalls g_system;

BOOL WINAPI RecordAllow(DWORD process) {
    g_calls.push_back("allow " + std::to_string(process));
    return g_system.allowSetForeground(process);
}
LRESULT WINAPI RecordSend(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_RESTORE) g_calls.push_back("restore");
    return g_system.sendMessage(w, msg, wp, lp);
}
BOOL WINAPI RecordForeground(HWND w) {
    g_calls.push_back("foreground");
    return g_system.setForeground(w);
}

struct RecordedCalls {
    RecordedCalls() {
        g_calls.clear();
        g_system = win32::GuardCalls();
        win32::GuardCalls() = {RecordAllow, RecordSend, RecordForeground};
    }
    ~RecordedCalls() { win32::GuardCalls() = g_system; }
};

TEST(InstanceGuardWindows, LaterStartRestoresTheFirstAndRaisesItsPopup) {
    struct Row {
        const char* name;
        const wchar_t* popup;
        int firstCopySaw;
        std::vector<std::string> calls;  // after "allow PID"
    } rows[] = {
        {"visible enabled pop-up",
         L"enabled",
         test::kEnded | test::kRestored | test::kPopupInFront,
         {"restore", "foreground"}},
        {"disabled pop-up stays behind", L"disabled", test::kEnded | test::kRestored, {"restore"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, test::kReady);
        HANDLE end = CreateEventW(nullptr, TRUE, FALSE, test::kEnd);
        ResetEvent(ready);
        ResetEvent(end);
        Helper first(L"guard_first_copy.exe", r.popup);
        ASSERT_TRUE(first.Started());
        HANDLE both[] = {ready, first.Process()};
        ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, 30000), WAIT_OBJECT_0)
            << "the first copy did not come up";
        {
            RecordedCalls recorded;
            InstanceGuard second("", "");
            EXPECT_EQ(second.Acquire(5000), InstanceGuard::Outcome::Running);
            EXPECT_TRUE(second.Answered());
            EXPECT_FALSE(second.Listening());
            EXPECT_EQ(second.WakeHandle(), -1);
            // The running copy's own process may take the foreground: granted before the
            // restore, which it answers by raising its window.
            std::vector<std::string> want = {"allow " + std::to_string(first.Pid())};
            want.insert(want.end(), r.calls.begin(), r.calls.end());
            EXPECT_EQ(g_calls, want);
        }
        SetEvent(end);
        EXPECT_EQ(first.Exit(30000), r.firstCopySaw);
        CloseHandle(ready);
        CloseHandle(end);

        // The first copy ended and nobody holds the block: a new start registers.
        InstanceGuard next("", "");
        EXPECT_EQ(next.Acquire(1000), InstanceGuard::Outcome::First) << next.ErrorText();
        EXPECT_TRUE(next.Listening());
    }
}

// A copy whose window is gone (it saved its settings and is ending) holds nobody back: a start
// takes the guard over at once, while that copy still runs. A copy that registered and never
// published a window holds later starts for the whole wait (they end without a window), until
// it ends, however it ends.
TEST(InstanceGuardWindows, CopiesWithoutAWindow) {
    {
        SCOPED_TRACE("window gone, copy still ending");
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, test::kReady);
        ResetEvent(ready);
        Helper closing(L"guard_first_copy.exe", L"closing 8000");
        ASSERT_TRUE(closing.Started());
        HANDLE both[] = {ready, closing.Process()};
        ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, 30000), WAIT_OBJECT_0);
        InstanceGuard next("", "");
        EXPECT_EQ(next.Acquire(10000), InstanceGuard::Outcome::First) << next.ErrorText();
        EXPECT_TRUE(closing.Running()) << "the start waited for the closing copy to end";
        CloseHandle(ready);
    }
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "a starting copy killed" : "a starting copy that ends");
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        const std::wstring readyFile = std::wstring(folder) + L"guard-ready";
        const std::wstring stopFile = std::wstring(folder) + L"guard-stop";
        DeleteFileW(readyFile.c_str());
        DeleteFileW(stopFile.c_str());
        Helper holder(L"guard_holder.exe", L"\"" + readyFile + L"\" \"" + stopFile + L"\"");
        ASSERT_TRUE(holder.Started());
        for (int i = 0; i < 600 && GetFileAttributesW(readyFile.c_str()) == INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(50);
        ASSERT_NE(GetFileAttributesW(readyFile.c_str()), INVALID_FILE_ATTRIBUTES);
        {
            InstanceGuard later("", "");
            EXPECT_EQ(later.Acquire(300), InstanceGuard::Outcome::Running);
            EXPECT_FALSE(later.Answered());
        }
        if (killed) {
            TerminateProcess(holder.Process(), 9);
        } else {
            CloseHandle(CreateFileW(stopFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        ASSERT_NE(holder.Exit(30000), -1);
        InstanceGuard next("", "");
        EXPECT_EQ(next.Acquire(1000), InstanceGuard::Outcome::First) << next.ErrorText();
        DeleteFileW(readyFile.c_str());
        DeleteFileW(stopFile.c_str());
    }
}

// Five copies started at the same moment, ten times: one registers and makes its window, the
// four others find that window and end.
TEST(InstanceGuardWindows, StartsTogetherLeaveOneCopy) {
    constexpr int kCopies = 5;
    HANDLE up = CreateSemaphoreW(nullptr, 0, kCopies, test::kUp);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, test::kGo);
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, test::kEnd);
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ResetEvent(go);
        ResetEvent(end);
        std::vector<std::unique_ptr<Helper>> copies;
        for (int i = 0; i < kCopies; ++i) {
            copies.push_back(std::make_unique<Helper>(L"guard_first_copy.exe", L"together"));
            ASSERT_TRUE(copies.back()->Started());
        }
        for (int i = 0; i < kCopies; ++i)
            ASSERT_EQ(WaitForSingleObject(up, 30000), WAIT_OBJECT_0) << "a copy did not come up";
        SetEvent(go);
        // The four later ones end by themselves, having found the first one's window.
        int ended = 0;
        for (int waited = 0; waited < 30000 && ended < kCopies - 1; waited += 50) {
            ended = 0;
            for (const auto& c : copies) ended += c->Running() ? 0 : 1;
            Sleep(50);
        }
        Sleep(300);
        int running = 0;
        for (const auto& c : copies) running += c->Running() ? 1 : 0;
        EXPECT_EQ(running, 1);
        SetEvent(end);
        int first = 0, answered = 0, restored = 0;
        for (const auto& c : copies) {
            const long code = c->Exit(30000);
            if (code == (test::kNotFirst | test::kAnswered)) ++answered;
            if ((code & test::kFirst) != 0) {
                ++first;
                if ((code & test::kRestored) != 0) ++restored;
            }
        }
        EXPECT_EQ(first, 1);
        EXPECT_EQ(answered, kCopies - 1);
        EXPECT_EQ(restored, 1);
    }
    CloseHandle(up);
    CloseHandle(go);
    CloseHandle(end);
}

}  // namespace
}  // namespace brenik
