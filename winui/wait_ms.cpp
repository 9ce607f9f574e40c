/*
 * Runs a nested message loop until going() turns false, the deadline passes, the window goes or
 * WM_QUIT arrives. Each turn removes one message, dispatches it unless preTranslate took it, then
 * checks gone and the deadline. With no message waiting, going() is asked, and the thread sleeps
 * in MsgWaitForMultipleObjectsEx until a message, the wake event or the deadline.
 */
#include "winui/wait_ms.h"

namespace brenik::winui {

bool RunMessagesWhile(const LoopHooks& hooks, const std::function<bool()>& going, DWORD timeoutMs) {
    constexpr ULONGLONG kWakeCheckMs = 100;
    // When timeoutMs is INFINITE, a deadline of 0 is set but never compared.
    const ULONGLONG deadline = timeoutMs == INFINITE ? 0 : GetTickCount64() + timeoutMs;
    ULONGLONG wakeChecked = GetTickCount64();
    HANDLE wake = hooks.wake;
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_PAINT) ||
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
                return false;
            }
            if (!hooks.preTranslate(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (hooks.gone()) return false;
            const ULONGLONG now = GetTickCount64();
            if (timeoutMs != INFINITE && now >= deadline) return true;
            if (wake != nullptr && now - wakeChecked >= kWakeCheckMs) {
                wakeChecked = now;
                if (WaitForSingleObject(wake, 0) == WAIT_OBJECT_0) hooks.wakeSignalled();
            }
            continue;
        }
        // True when going() ended the wait, false when the window went.
        if (hooks.gone() || !going()) return !hooks.gone();
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return true;
            wait = static_cast<DWORD>(deadline - now);
        }
        const DWORD handles = wake != nullptr ? 1 : 0;
        // MWMO_INPUTAVAILABLE also returns for input already in the queue that an earlier peek saw
        // but left there.
        const DWORD r =
            MsgWaitForMultipleObjectsEx(handles, &wake, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        wakeChecked = GetTickCount64();
        if (handles == 1 && r == WAIT_OBJECT_0) hooks.wakeSignalled();
    }
}

}  // namespace brenik::winui
