// Termination requests on Windows: a console's Ctrl-C, Ctrl-Break, close, log-off and shutdown
// events (when the program has a console). The handler sets the portable request
// (window/start_sequence.h) and signals an event the window's message loop waits on; before
// requests are queued it ends the program at once. Closing the window from outside (WM_CLOSE,
// the end of the session) reaches the window as its own close and needs nothing here.
#include <windows.h>

#include "window/start_sequence.h"

namespace brenik {

namespace {

HANDLE g_wake = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (!RequestQuit()) ExitProcess(130);  // no window yet: nothing to save
            SetEvent(g_wake);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

bool InstallTerminationRequests() {
    // A manual-reset event: it stays signalled until the loop has seen the request.
    g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_wake == nullptr) return false;
    return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

long long TerminationWakeHandle() {
    return g_wake == nullptr ? -1 : static_cast<long long>(reinterpret_cast<INT_PTR>(g_wake));
}

void DrainTerminationWake() {
    if (g_wake != nullptr) ResetEvent(g_wake);
}

}  // namespace brenik
