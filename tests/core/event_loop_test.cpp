// The event loop's waits end at their deadline and its timers stay on time while tasks keep
// arriving without pause (a datagram or serial flood posts one task after the other).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "core/event_loop.h"

namespace brenik {
namespace {

using namespace std::chrono_literals;

// Keeps the loop's queue never empty: each task posts the next one, as a receive queue hands
// on its next batch, and a thread posts more from outside.
class EndlessTasks {
  public:
    explicit EndlessTasks(EventLoop& loop) : loop_(loop) {
        Next();
        outside_ = std::thread([this] {
            while (!stop_) {
                loop_.Post([this] { ++ran_; });
                std::this_thread::yield();
            }
        });
    }
    ~EndlessTasks() {
        stop_ = true;
        outside_.join();
    }
    long Ran() const { return ran_; }

  private:
    void Next() {
        loop_.Post([this] {
            ++ran_;
            Next();
        });
    }
    EventLoop& loop_;
    std::atomic<bool> stop_{false};
    std::atomic<long> ran_{0};
    std::thread outside_;
};

TEST(EventLoop, WaitsEndAtTheirDeadlineAndTimersRunDuringAnEndlessStreamOfTasks) {
    struct Row {
        const char* name;
        std::function<void(EventLoop&)> wait;
    } rows[] = {
        {"RunFor", [](EventLoop& l) { l.RunFor(150); }},
        {"RunUntil never done", [](EventLoop& l) { l.RunUntil([] { return false; }, 150); }},
        {"ProcessPending", [](EventLoop& l) { l.ProcessPending(); }},
    };
    for (const auto& row : rows) {
        EventLoop loop;
        bool timerRan = false;
        loop.StartTimer(0, [&] { timerRan = true; });
        EndlessTasks tasks(loop);
        std::this_thread::sleep_for(20ms);  // tasks queue up before the wait starts
        row.wait(loop);                     // before the fix: never returned
        EXPECT_TRUE(timerRan) << row.name << ": a due timer waited behind the tasks";
        EXPECT_GT(tasks.Ran(), 0) << row.name;
    }
}

TEST(EventLoop, DueTimerGoesBeforeQueuedTasks) {
    EventLoop loop;
    std::vector<int> order;
    loop.StartTimer(0, [&] { order.push_back(0); });
    std::this_thread::sleep_for(2ms);
    for (int i = 1; i <= 3; ++i) loop.Post([&order, i] { order.push_back(i); });
    loop.ProcessPending();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // A task posted by a task runs at a later turn, in posting order.
    order.clear();
    loop.Post([&] {
        order.push_back(1);
        loop.Post([&] { order.push_back(3); });
    });
    loop.Post([&] { order.push_back(2); });
    loop.ProcessPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.ProcessPending();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace brenik
