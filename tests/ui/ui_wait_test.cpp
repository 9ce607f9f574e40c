// WaitMs keeps events flowing without spinning; the dispatcher runs posted tasks on the main
// thread in order.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "ui/gui_dispatcher.h"
#include "ui/wait_ms.h"

using namespace brenik;
using namespace brenik::ui;

namespace {
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

TEST(WaitMs, ReturnsAfterTheTimeAndHandlesEventsMeanwhileWithoutSpinning) {
    TGuiDispatcher dispatcher;
    bool timerFired = false;
    std::vector<int> order;
    QTimer::singleShot(50, [&] { timerFired = true; });
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        for (int i = 0; i < 5; ++i) {
            dispatcher.Post([&order, i, main = QThread::currentThread()] {
                (void)main;
                order.push_back(i);
            });
        }
    });
    const double cpuBefore = CpuSeconds();
    QElapsedTimer t;
    t.start();
    WaitMs(400);
    const qint64 elapsed = t.elapsed();
    const double cpu = CpuSeconds() - cpuBefore;
    worker.join();
    EXPECT_GE(elapsed, 400);
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(order, std::vector<int>({0, 1, 2, 3, 4}));
    // Sleeping, not spinning: far less processor time than the wait took.
    EXPECT_LT(cpu, 0.2) << "cpu seconds during a 0.4 s wait";

    // Nested waits: a handler that waits inside a wait.
    bool innerDone = false;
    QTimer::singleShot(10, [&] {
        WaitMs(50);
        innerDone = true;
    });
    t.restart();
    WaitMs(100);
    EXPECT_TRUE(innerDone);
    EXPECT_GE(t.elapsed(), 100);
}

TEST(GuiDispatcher, TasksRunOnTheMainThreadAndNotAfterClose) {
    TGuiDispatcher dispatcher;
    std::atomic<bool> onMain{false};
    QThread* mainThread = QThread::currentThread();
    std::thread worker([&] {
        EXPECT_TRUE(dispatcher.Post([&] { onMain = QThread::currentThread() == mainThread; }));
    });
    worker.join();
    QApplication::processEvents();
    EXPECT_TRUE(onMain.load());
    dispatcher.Close();
    EXPECT_FALSE(dispatcher.Post([] {}));
}

// A task that waits (as a serial command does) still sees the tasks posted meanwhile run
// inside its wait, in order, whichever thread posted them.
TEST(GuiDispatcher, TasksPostedDuringANestedWaitRunInsideIt) {
    TGuiDispatcher dispatcher;
    std::vector<int> order;
    std::atomic<bool> outerStarted{false};
    bool outerDone = false;
    dispatcher.Post([&] {
        outerStarted = true;
        WaitMs(300);
        order.push_back(-1);  // after everything posted during the wait
        outerDone = true;
    });
    std::thread a([&] {
        while (!outerStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 50; ++i) dispatcher.Post([&order, i] { order.push_back(i); });
    });
    std::thread b([&] {
        while (!outerStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 100; i < 150; ++i) dispatcher.Post([&order, i] { order.push_back(i); });
    });
    WaitMs(50);
    a.join();
    b.join();
    while (!outerDone) WaitMs(10);
    ASSERT_EQ(order.size(), 101u);
    EXPECT_EQ(order.back(), -1);
    std::vector<int> fromA, fromB;
    for (int v : order) (v >= 100 ? fromB : fromA).push_back(v);
    fromA.pop_back();  // the -1
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(fromA[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(fromB[static_cast<std::size_t>(i)], 100 + i);
    }
}

// A stream of posted tasks that never ends (each posts the next, as a flood of serial blocks
// or datagrams does) does not hold the wait past its time, and timers still fire.
TEST(WaitMs, EndsWhileTasksKeepArriving) {
    TGuiDispatcher dispatcher;
    long ran = 0;
    std::function<void()> next = [&] {
        ++ran;
        dispatcher.Post(next);
    };
    dispatcher.Post(next);
    bool timerFired = false;
    QTimer::singleShot(20, [&] { timerFired = true; });
    WaitMs(150);  // returns: the test would hang otherwise
    EXPECT_TRUE(timerFired);
    EXPECT_GT(ran, 0);
    dispatcher.Close();
    QApplication::processEvents();
}
