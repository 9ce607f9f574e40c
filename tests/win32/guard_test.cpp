// The single-copy guard across two processes, with windows (under Wine on a display of the
// test's own): a later start restores the first copy's main window and brings its pop-up to
// the front (not a disabled one), and after the first copy ended a new start registers.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/instance_guard.h"
#include "tests/win32/guard_test_names.h"

namespace brenik {
namespace {

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

TEST(InstanceGuardWindows, LaterStartRestoresTheFirstAndRaisesItsPopup) {
    struct Row {
        const char* name;
        const wchar_t* popup;
        int firstCopySaw;
    } rows[] = {
        {"visible enabled pop-up", L"enabled",
         test::kEnded | test::kRestored | test::kPopupInFront},
        {"disabled pop-up stays behind", L"disabled", test::kEnded | test::kRestored},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, test::kReady);
        HANDLE end = CreateEventW(nullptr, TRUE, FALSE, test::kEnd);
        ResetEvent(ready);
        ResetEvent(end);
        std::wstring cmd = L"\"" + BesideThisProgram(L"guard_first_copy.exe") + L"\" " + r.popup;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi));
        HANDLE both[] = {ready, pi.hProcess};
        ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, 30000), WAIT_OBJECT_0)
            << "the first copy did not come up";
        {
            InstanceGuard second("", "");
            EXPECT_EQ(second.Acquire(5000), InstanceGuard::Outcome::Running);
            EXPECT_TRUE(second.Answered());
            EXPECT_FALSE(second.Listening());
            EXPECT_EQ(second.WakeHandle(), -1);
        }
        SetEvent(end);
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(static_cast<int>(code), r.firstCopySaw);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        CloseHandle(ready);
        CloseHandle(end);

        // The first copy ended and nobody holds the block: a new start registers.
        InstanceGuard next("", "");
        EXPECT_EQ(next.Acquire(1000), InstanceGuard::Outcome::First) << next.ErrorText();
        EXPECT_TRUE(next.Listening());
    }
}

// A start while the registered copy is closing (its window gone, its settings being saved)
// waits for that copy to end and then registers; when the copy takes longer than the wait,
// the start ends as for a running copy that did not answer (never two copies at once).
TEST(InstanceGuardWindows, StartWhileTheFirstCopyIsClosing) {
    struct Row {
        const char* name;
        const wchar_t* closingMs;
        int waitMs;
        InstanceGuard::Outcome outcome;
    } rows[] = {
        {"the closing copy ends within the wait", L"600", 10000, InstanceGuard::Outcome::First},
        {"the closing copy outlasts the wait", L"4000", 300, InstanceGuard::Outcome::Running},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, test::kReady);
        ResetEvent(ready);
        std::wstring cmd =
            L"\"" + BesideThisProgram(L"guard_first_copy.exe") + L"\" closing " + r.closingMs;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &si, &pi));
        HANDLE both[] = {ready, pi.hProcess};
        ASSERT_EQ(WaitForMultipleObjects(2, both, FALSE, 30000), WAIT_OBJECT_0);
        {
            InstanceGuard second("", "");
            EXPECT_EQ(second.Acquire(r.waitMs), r.outcome) << second.ErrorText();
            EXPECT_FALSE(second.Answered());
        }
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        CloseHandle(ready);
    }
}

}  // namespace
}  // namespace brenik
