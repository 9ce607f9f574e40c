// The first copy in the single-copy guard's test: it registers with the guard, shows a main
// window with a pop-up of its own and, in front of both, a window of no owner; publishes the
// main window and says so (event kReady). When told to end (event kEnd) its exit code tells
// what a later start did: kRestored when the main window got the restore command, kPopupInFront
// when the pop-up was the foreground window. Argument "disabled": the pop-up is disabled.
// Arguments "closing MS": the copy destroys its windows once registered, says it is ready and
// ends MS milliseconds later, as a copy does that is still ending after its window went.
// Argument "together": one of several copies started at once, as the program starts: it says
// it is up and waits for the go (events kUp, kGo), takes the guard; the registered one makes
// its window, publishes it at once, then spends a while on its controls before it answers
// messages, and runs until kEnd (exit code kEnded | kFirst, plus kRestored when a later start
// restored it); the others end at once (kNotFirst, plus kAnswered when they found its window).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/instance_guard.h"
#include "tests/win32/guard_test_names.h"

namespace {

bool g_restored = false;

LRESULT CALLBACK MainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_RESTORE) g_restored = true;
    return DefWindowProcW(w, msg, wp, lp);
}

HWND Make(const wchar_t* cls, DWORD style, HWND owner, int x) {
    HWND w = CreateWindowExW(0, cls, cls, style, x, 40, 200, 120, owner, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    return w;
}

void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Takes what is queued and what still comes within a short quiet time (messages a later start
// sent along can come after the event that ends the wait).
void PumpUntilQuiet() {
    const DWORD until = GetTickCount() + 5000;
    do {
        Pump();
    } while (MsgWaitForMultipleObjects(0, nullptr, FALSE, 300, QS_ALLINPUT) == WAIT_OBJECT_0 &&
             GetTickCount() < until);
}

// Handles messages until `event` is set (or 60 s passed).
void PumpUntil(HANDLE event) {
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, 60000, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0 || r == WAIT_TIMEOUT) break;
        Pump();
    }
}

void RegisterClasses() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GuardMain";
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"GuardOther";
    RegisterClassW(&wc);
}

int Together() {
    using namespace brenik;
    HANDLE up = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, test::kUp);
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, test::kGo);
    HANDLE end = OpenEventW(SYNCHRONIZE, FALSE, test::kEnd);
    if (up == nullptr || go == nullptr || end == nullptr) return 1;
    ReleaseSemaphore(up, 1, nullptr);
    WaitForSingleObject(go, 60000);
    InstanceGuard guard("", "");
    if (guard.Acquire(20000) != InstanceGuard::Outcome::First)
        return test::kNotFirst | (guard.Answered() ? test::kAnswered : 0);
    RegisterClasses();
    HWND main = CreateWindowExW(0, L"GuardMain", L"GuardMain", WS_OVERLAPPEDWINDOW, 40, 40, 200,
                                120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    guard.PublishWindow(reinterpret_cast<std::uintptr_t>(main));
    Sleep(300);  // the controls
    ShowWindow(main, SW_SHOW);
    PumpUntil(end);
    PumpUntilQuiet();
    return test::kEnded | test::kFirst | (g_restored ? test::kRestored : 0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brenik;
    if (argc > 1 && std::strcmp(argv[1], "together") == 0) return Together();
    const bool disabled = argc > 1 && std::strcmp(argv[1], "disabled") == 0;
    InstanceGuard guard("", "");
    if (guard.Acquire(1000) != InstanceGuard::Outcome::First) return test::kNotFirst;

    RegisterClasses();
    HWND main = Make(L"GuardMain", WS_OVERLAPPEDWINDOW, nullptr, 40);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, test::kReady);
    if (argc > 2 && std::strcmp(argv[1], "closing") == 0) {
        guard.PublishWindow(reinterpret_cast<std::uintptr_t>(main));
        DestroyWindow(main);
        SetEvent(ready);
        Sleep(static_cast<DWORD>(std::atoi(argv[2])));
        return test::kEnded;
    }
    HWND popup = Make(L"GuardOther", WS_POPUP | WS_CAPTION, main, 260);
    if (disabled) EnableWindow(popup, FALSE);
    HWND other = Make(L"GuardOther", WS_OVERLAPPEDWINDOW, nullptr, 480);
    SetForegroundWindow(other);
    guard.PublishWindow(reinterpret_cast<std::uintptr_t>(main));

    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, test::kEnd);
    SetEvent(ready);
    PumpUntil(end);
    // The activation of the pop-up comes to this thread as a message.
    PumpUntilQuiet();
    int code = test::kEnded;
    if (g_restored) code |= test::kRestored;
    if (GetForegroundWindow() == popup) code |= test::kPopupInFront;
    return code;  // the windows go with the process
}
