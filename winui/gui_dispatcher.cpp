#include "winui/gui_dispatcher.h"

#include <chrono>
#include <utility>

namespace brenik::winui {

namespace {
// Input (keys, mouse, raw input), paints and timers, the hot keys with them.
constexpr UINT kSystemMessages = QS_INPUT | QS_PAINT | QS_TIMER | QS_HOTKEY;
}  // namespace

void TGuiDispatcher::WakeLocked(bool yieldToSystem) {
    if (wakePending_ || window_ == nullptr) return;
    // Only the window thread can see its own queue: workers always post.
    if (yieldToSystem && HIWORD(GetQueueStatus(kSystemMessages)) != 0) {
        wakePending_ = timerWake_ = SetTimer(window_, kWakeTimer, USER_TIMER_MINIMUM, nullptr) != 0;
        if (wakePending_) return;
    }
    wakePending_ = PostMessageW(window_, kWakeMessage, 0, 0) != 0;
}

bool TGuiDispatcher::Post(std::function<void()> task) {
    if (closed_.load() || !task) return false;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    WakeLocked(false);
    return true;
}

void TGuiDispatcher::SetWindow(HWND window) {
    std::lock_guard lock(mutex_);
    window_ = window;
    wakePending_ = timerWake_ = false;
    if (!tasks_.empty()) WakeLocked(false);
}

void TGuiDispatcher::SetSliceHooks(std::function<void()> begin, std::function<void()> end) {
    sliceBegin_ = std::move(begin);
    sliceEnd_ = std::move(end);
}

std::size_t TGuiDispatcher::Waiting() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void TGuiDispatcher::RunPending() {
    {
        std::lock_guard lock(mutex_);
        // The timer repeats until killed.
        if (timerWake_ && window_ != nullptr) KillTimer(window_, kWakeTimer);
        timerWake_ = false;
        // While the slice runs, workers post no wake-up: its end decides the next one.
        wakePending_ = true;
        if (tasks_.empty()) {
            wakePending_ = false;
            return;
        }
    }
    if (sliceBegin_) sliceBegin_();
    // The steady clock (the performance counter), not the 16 ms tick.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSliceMs);
    do {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    } while (std::chrono::steady_clock::now() < end);
    if (sliceEnd_) sliceEnd_();
    std::lock_guard lock(mutex_);
    wakePending_ = false;
    if (!tasks_.empty()) WakeLocked(true);
}

}  // namespace brenik::winui
