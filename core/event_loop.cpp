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

// Runs one due timer or task, waiting until `deadline` for one; false when none ran. A timer
// that is due goes before queued tasks, so a steady stream of posted tasks cannot hold it back.
bool EventLoop::RunOne(Clock::time_point deadline) {
    std::function<void()> task;
    {
        std::unique_lock lk(mu_);
        for (;;) {
            auto now = Clock::now();
            if (!timers_.empty() && timers_.begin()->first <= now) {
                task = std::move(timers_.begin()->second.second);
                timers_.erase(timers_.begin());
                break;
            }
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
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
    // Only what is due at this moment: the timers due now and the tasks queued now. Tasks
    // that these post (a receive queue handing on its next batch) wait for the next turn, so
    // this ends even while a flood keeps posting.
    std::size_t queued;
    {
        std::lock_guard lk(mu_);
        queued = tasks_.size();
        auto now = Clock::now();
        for (auto it = timers_.begin(); it != timers_.end() && it->first <= now; ++it) ++queued;
    }
    const auto now = Clock::now();
    for (std::size_t i = 0; i < queued; ++i)
        if (!RunOne(now)) break;
}

void EventLoop::RunFor(int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) RunOne(deadline);
    ProcessPending();
}

bool EventLoop::RunUntil(const std::function<bool()>& done, int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // The deadline is checked before every task: a stream of tasks cannot carry the wait past it.
    while (!done() && Clock::now() < deadline) RunOne(deadline);
    return done();
}

}  // namespace brenik
