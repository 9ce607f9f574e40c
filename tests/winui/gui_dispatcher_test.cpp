// Worker tasks reach the window thread in order however many wait, in slices that give way
// to the system's messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/winui/controls_host.h"
#include "winui/gui_dispatcher.h"

using namespace brenik;
using namespace brenik::winui;
using namespace brenik::winui::test;

namespace {
LRESULT CALLBACK DispatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == TGuiDispatcher::kWakeMessage) {
        reinterpret_cast<TGuiDispatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))->RunPending();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

TEST(GuiDispatcher, RunsEveryTaskOnTheWindowThreadInOrderPastTheQueueLimit) {
    HWND window = MakeWindow(DispatchProc, L"BrenikDispatchTest", 0, 0, 0, HWND_MESSAGE);
    if (window == nullptr) GTEST_SKIP() << "no windows can be made here";
    TGuiDispatcher dispatcher;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dispatcher));
    // Posted before the window is known: woken once it is.
    std::vector<int> ran;
    const DWORD mainThread = GetCurrentThreadId();
    bool elsewhere = false;
    auto task = [&](int i) {
        return [&, i] {
            ran.push_back(i);
            elsewhere = elsewhere || GetCurrentThreadId() != mainThread;
        };
    };
    ASSERT_TRUE(dispatcher.Post(task(0)));
    dispatcher.SetWindow(window);
    // More than a thread's message queue holds (10,000), from a worker thread.
    constexpr int kTasks = 25000;
    std::thread worker([&] {
        for (int i = 1; i < kTasks; ++i) dispatcher.Post(task(i));
    });
    worker.join();
    MSG msg;
    for (int spins = 0; static_cast<int>(ran.size()) < kTasks && spins < 100000; ++spins) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    ASSERT_EQ(static_cast<int>(ran.size()), kTasks);
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(elsewhere);
    dispatcher.Close();
    EXPECT_FALSE(dispatcher.Post([] {}));
    DestroyWindow(window);
}

namespace {

// A window whose procedure runs the dispatcher and counts the ticks of a timer of its own.
struct FloodedWindow {
    TGuiDispatcher* dispatcher = nullptr;
    int ticks = 0;
    static constexpr UINT_PTR kTick = 7;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<FloodedWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
        switch (msg) {
            case TGuiDispatcher::kWakeMessage:
                self->dispatcher->RunPending();
                return 0;
            case WM_TIMER:
                if (wParam == TGuiDispatcher::kWakeTimer) self->dispatcher->RunPending();
                if (wParam == kTick) ++self->ticks;
                return 0;
            default:
                return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
    }
};

}  // namespace

TEST(GuiDispatcher, ASliceGivesWayToTheSystemsMessages) {
    HWND window = MakeWindow(FloodedWindow::Proc, L"BrenikFloodTest", WS_POPUP, 50, 50, nullptr);
    if (window == nullptr) GTEST_SKIP() << "no windows can be made here";
    FloodedWindow state;
    TGuiDispatcher dispatcher;
    state.dispatcher = &dispatcher;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    int begun = 0, ended = 0, ranOutside = 0, ran = 0;
    dispatcher.SetSliceHooks([&] { ++begun; }, [&] { ++ended; });
    // Far more work than one slice takes, as a flood of datagrams brings.
    for (int i = 0; i < 2000; ++i)
        dispatcher.Post([&] {
            (begun > ended ? ran : ranOutside) += 1;
            const auto spin = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            while (std::chrono::steady_clock::now() < spin) {
            }
        });
    dispatcher.SetWindow(window);
    MSG msg;
    auto wakePosted = [&](UINT remove) {
        return PeekMessageW(&msg, window, TGuiDispatcher::kWakeMessage,
                            TGuiDispatcher::kWakeMessage, remove) != 0;
    };
    ASSERT_TRUE(wakePosted(PM_REMOVE));

    // Nothing of the system's waits: the next slice is woken by a posted message.
    dispatcher.RunPending();
    EXPECT_GT(dispatcher.Waiting(), 0U) << "a slice is bounded";
    EXPECT_TRUE(wakePosted(PM_REMOVE));

    // A timer is due: the next wake-up is a timer too, which Windows delivers after it.
    SetTimer(window, FloodedWindow::kTick, USER_TIMER_MINIMUM, nullptr);
    Sleep(50);
    dispatcher.RunPending();
    EXPECT_FALSE(wakePosted(PM_NOREMOVE)) << "a posted wake-up would come before the due timer";
    const std::size_t waiting = dispatcher.Waiting();
    while (state.ticks == 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    EXPECT_EQ(dispatcher.Waiting(), waiting) << "the timer came before the next slice";
    KillTimer(window, FloodedWindow::kTick);

    // The rest runs, every task inside a slice, in slices of their own.
    while (dispatcher.Waiting() > 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    EXPECT_EQ(ran, 2000);
    EXPECT_EQ(ranOutside, 0);
    EXPECT_GT(begun, 2);
    EXPECT_EQ(begun, ended);
    dispatcher.Close();
    DestroyWindow(window);
}
