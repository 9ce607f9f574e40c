/*
 * Post queues a task under mutex_, and WakeLocked posts one kWakeMessage while none is pending.
 * RunPending clears the pending flag and runs up to kSlice tasks; each is popped under the lock
 * but run outside it. When tasks remain after a slice, it posts another wake-up.
 */
#include "winui/win_dispatcher.h"

#include <utility>

namespace brenik::winui {

namespace {
constexpr int kSlice = 256;
}  // namespace

void TWinDispatcher::WakeLocked() {
    // A failed PostMessageW leaves wakePending_ false, so the next Post tries again; with no
    // window yet, SetWindow wakes the queue later.
    if (wakePending_ || window_ == nullptr) return;
    wakePending_ = PostMessageW(window_, kWakeMessage, 0, 0) != 0;
}

bool TWinDispatcher::Post(std::function<void()> task) {
    if (closed_.load() || !task) return false;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    WakeLocked();
    return true;
}

void TWinDispatcher::SetWindow(HWND window) {
    std::lock_guard lock(mutex_);
    window_ = window;
    wakePending_ = false;
    if (!tasks_.empty()) WakeLocked();
}

void TWinDispatcher::RunPending() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the slice runs, so a task posted during the slice posts a fresh wake-up.
        wakePending_ = false;
    }
    for (int i = 0; i < kSlice; ++i) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
    std::lock_guard lock(mutex_);
    if (!tasks_.empty()) WakeLocked();
}

}  // namespace brenik::winui
