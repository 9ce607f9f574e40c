// The message loops of the Win32 window: the main loop and the nested wait of a serial command
// (WaitMs) and of the modal About window. Every loop takes one message a turn: the user's
// input, then paints, before anything else (sent messages are handled by every PeekMessage),
// then any message, in the system's order (posted, input, paint, timers). After each message
// it looks at the deadline, so a wait ends on time however many messages come; the termination
// event is looked at every kWakeCheckMs while messages keep coming, and waited on when none
// wait. The posted work itself comes in bounded slices that give way to input, paint and
// timers (TGuiDispatcher).
#pragma once

#include <windows.h>

#include <functional>

namespace brenik::winui {

struct LoopHooks {
    // One message before it is dispatched; true: it was handled (a dialog key, ...).
    std::function<bool(MSG&)> preTranslate;
    // The window is gone: the loop ends.
    std::function<bool()> gone;
    // The termination request's event (null: none) and what its signal does.
    HANDLE wake = nullptr;
    std::function<void()> wakeSignalled;
};

// Runs messages while `going()` says so (asked when no message waits), for at most `timeoutMs`
// (INFINITE: no limit). A WM_QUIT is posted again for the outer loop and ends this one. False
// when the window went away or the loop was asked to end.
bool RunMessagesWhile(const LoopHooks& hooks, const std::function<bool()>& going, DWORD timeoutMs);

}  // namespace brenik::winui
