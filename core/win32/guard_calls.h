// The calls the single-copy guard makes to bring the running copy forward, as a table a test
// can replace to see which calls are made, in which order and for which process or window.
#pragma once

#include <windows.h>

namespace brenik::win32 {

struct GuardForegroundCalls {
    BOOL(WINAPI* allowSetForeground)(DWORD processId) = AllowSetForegroundWindow;
    LRESULT(WINAPI* sendMessage)(HWND, UINT, WPARAM, LPARAM) = SendMessageW;
    BOOL(WINAPI* setForeground)(HWND) = SetForegroundWindow;
};

// The table in use (the system's functions unless a test replaced them).
GuardForegroundCalls& GuardCalls();

}  // namespace brenik::win32
