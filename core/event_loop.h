// A plain event loop for the command-line tool, the simulator and the tests: a queue of
// posted tasks and single-shot timers, turned on the thread that calls Run*/ProcessPending.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "core/dispatcher.h"

namespace brenik {

class EventLoop : public IDispatcher {
  public:
    using Clock = std::chrono::steady_clock;

    bool Post(std::function<void()> task) override;

    // Runs `task` once after `ms`; returns an id for CancelTimer.
    std::uint64_t StartTimer(int ms, std::function<void()> task);
    void CancelTimer(std::uint64_t id);

    // Runs the timers due and the tasks queued at the moment of the call, without waiting;
    // what they post runs at a later turn.
    void ProcessPending();
    // Turns the loop for `ms` milliseconds (sleeping between events), then runs what is
    // pending at the deadline once. Ends at its deadline however fast tasks arrive.
    void RunFor(int ms);
    // Turns the loop until `done()` is true or `ms` have passed; returns done(). Never runs a
    // task after the deadline.
    bool RunUntil(const std::function<bool()>& done, int ms);

  private:
    bool RunOne(Clock::time_point deadline);

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
    std::multimap<Clock::time_point, std::pair<std::uint64_t, std::function<void()>>> timers_;
    std::uint64_t nextTimer_ = 1;
};

}  // namespace brenik
