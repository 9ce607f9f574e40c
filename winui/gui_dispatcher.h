// The Win32 window's dispatcher: tasks posted from worker threads run on the window thread, in
// the order they were posted. The tasks wait in a queue of our own under a mutex; a private
// message posted to the main window is the wake-up, one at a time however many tasks wait (a
// thread's message queue holds at most 10,000 posted messages, a burst of datagrams more).
//
// Windows hands a thread its posted messages before input, paint and timer messages, so a
// wake-up posted again and again would starve them. The window procedure therefore runs the
// queue in slices of at most kSliceMs (a task is never cut), then the views show the slice's
// changes at once (the slice hooks). While a slice runs no wake-up is posted; when tasks
// remain after it, the next wake-up is a posted message only if no input, paint or timer
// message waits, otherwise a one-shot window timer, which Windows delivers after them. So in
// any message loop (the main one, the nested wait, a message box's, a menu's) the user's
// input, the paints and the timers wait at most one slice, whatever the network sends.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "core/dispatcher.h"

namespace brenik::winui {

class TGuiDispatcher : public IDispatcher {
  public:
    // The private message the main window hands to RunPending.
    static constexpr UINT kWakeMessage = WM_APP + 1;
    // The window timer that wakes it instead while the system's own messages wait.
    static constexpr UINT_PTR kWakeTimer = 0x5744;
    // The time a slice runs tasks before it lets the system's messages in.
    static constexpr int kSliceMs = 8;

    bool Post(std::function<void()> task) override;
    // The window that receives the wake-up; tasks posted before it existed are woken now.
    void SetWindow(HWND window);
    // Called on the window thread before and after each slice's tasks (views batch their
    // updates in between).
    void SetSliceHooks(std::function<void()> begin, std::function<void()> end);
    // On the window thread, for kWakeMessage or the kWakeTimer tick: runs one slice and wakes
    // itself again when more wait.
    void RunPending();
    // Later posts are refused; tasks already queued still run.
    void Close() { closed_.store(true); }
    // Tasks posted and not yet run.
    std::size_t Waiting();

  private:
    void WakeLocked(bool yieldToSystem);

    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    HWND window_ = nullptr;
    bool wakePending_ = false;
    bool timerWake_ = false;  // the pending wake-up is the timer
    std::function<void()> sliceBegin_, sliceEnd_;
};

}  // namespace brenik::winui
