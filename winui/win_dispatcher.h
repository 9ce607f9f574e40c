// The Win32 window's dispatcher: tasks posted from worker threads run on the window thread, in
// the order they were posted. The tasks wait in a queue of our own under a mutex; a private
// message posted to the main window is the wake-up, one at a time however many tasks wait (a
// thread's message queue holds at most 10,000 posted messages, a burst of datagrams more), and
// the window procedure runs what is queued in slices, so a flood never starves input.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "core/dispatcher.h"

namespace brenik::winui {

class TWinDispatcher : public IDispatcher {
  public:
    // The private message the main window hands to RunPending.
    static constexpr UINT kWakeMessage = WM_APP + 1;

    bool Post(std::function<void()> task) override;
    // The window that receives the wake-up; tasks posted before it existed are woken now.
    void SetWindow(HWND window);
    // On the window thread: runs the queued tasks, at most a slice of them, and wakes itself
    // again when more wait.
    void RunPending();
    // Later posts are refused; tasks already queued still run.
    void Close() { closed_.store(true); }

  private:
    void WakeLocked();

    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    HWND window_ = nullptr;
    bool wakePending_ = false;
};

}  // namespace brenik::winui
