// The first copy in the single-copy guard's test: it registers with the guard, shows a main
// window with a pop-up of its own and, in front of both, a window of no owner; publishes the
// main window and says so (event kReady). When told to end (event kEnd) its exit code tells
// what a later start did: kRestored when the main window got the restore command, kPopupInFront
// when the pop-up was the foreground window. Argument "disabled": the pop-up is disabled.
// Arguments "closing MS": the copy destroys its windows once registered, says it is ready and
// ends MS milliseconds later, as a copy does that is saving its settings on the way out.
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

}  // namespace

int main(int argc, char** argv) {
    using namespace brenik;
    const bool disabled = argc > 1 && std::strcmp(argv[1], "disabled") == 0;
    InstanceGuard guard("", "");
    if (guard.Acquire(1000) != InstanceGuard::Outcome::First) return test::kNotFirst;

    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GuardMain";
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"GuardOther";
    RegisterClassW(&wc);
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
    auto pump = [] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    };
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &end, FALSE, 30000, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0 || r == WAIT_TIMEOUT) break;
        pump();
    }
    // The end event can be seen before the messages the later start sent along (the
    // activation of the pop-up comes to this thread as a message): take what is queued and
    // what still comes within a short quiet time before judging.
    const DWORD until = GetTickCount() + 5000;
    do {
        pump();
    } while (MsgWaitForMultipleObjects(0, nullptr, FALSE, 300, QS_ALLINPUT) == WAIT_OBJECT_0 &&
             GetTickCount() < until);
    int code = test::kEnded;
    if (g_restored) code |= test::kRestored;
    if (GetForegroundWindow() == popup) code |= test::kPopupInFront;
    return code;  // the windows go with the process
}
