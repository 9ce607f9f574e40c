#include "core/event_loop.h"

namespace brenik {

bool EventLoop::Post(std::function<void()> task) {
    {
        std::lock_guard lk(mu_);
        tasks_.push_back(std::move(task));
    }
    cv_.notify_one();
    return true;
}

std::uint64_t EventLoop::StartTimer(int ms, std::function<void()> task) {
    std::lock_guard lk(mu_);
    std::uint64_t id = nextTimer_++;
    timers_.emplace(Clock::now() + std::chrono::milliseconds(ms),
                    std::make_pair(id, std::move(task)));
    cv_.notify_one();
    return id;
}

void EventLoop::CancelTimer(std::uint64_t id) {
    std::lock_guard lk(mu_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.first == id) {
            timers_.erase(it);
            return;
        }
    }
}

// Runs one due task or timer, waiting until `deadline` for one; false when none ran.
bool EventLoop::RunOne(Clock::time_point deadline) {
    std::function<void()> task;
    {
        std::unique_lock lk(mu_);
        for (;;) {
            auto now = Clock::now();
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
                break;
            }
            if (!timers_.empty() && timers_.begin()->first <= now) {
                task = std::move(timers_.begin()->second.second);
                timers_.erase(timers_.begin());
                break;
            }
            if (now >= deadline) return false;
            auto wakeAt = deadline;
            if (!timers_.empty() && timers_.begin()->first < wakeAt)
                wakeAt = timers_.begin()->first;
            cv_.wait_until(lk, wakeAt);
        }
    }
    task();
    return true;
}

void EventLoop::ProcessPending() {
    auto now = Clock::now();
    while (RunOne(now)) {
    }
}

void EventLoop::RunFor(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) RunOne(deadline);
    ProcessPending();
}

bool EventLoop::RunUntil(const std::function<bool()>& done, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (!RunOne(deadline) && Clock::now() >= deadline) break;
    }
    return done();
}

}  // namespace brenik
