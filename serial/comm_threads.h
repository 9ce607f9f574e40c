// What TComm's read and write threads share with their owner on every platform: the stop
// flag, the count of running threads, the write queue, and the notices posted to the owner's
// thread (included by serial/<platform>/comm.cpp only).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "serial/comm.h"

namespace brenik::detail {

struct CommThreads {
    std::atomic<bool> stop{false};
    std::atomic<bool> writeAlive{false};

    // Threads still running; ClosePort waits on it with a time limit.
    std::mutex runMu;
    std::condition_variable runCv;
    int running = 0;

    std::mutex queueMu;
    std::deque<Bytes> queue;

    std::mutex postMu;
    std::atomic<bool> dispatcherLeft{false};

    std::shared_ptr<std::atomic<bool>> sendDataEmpty;
    // Blocks handed to the owner's thread and not yet taken there. The read thread stops
    // reading while many wait (the driver's buffer holds the rest), so a line that delivers
    // faster than the owner handles blocks cannot fill the memory with them.
    std::shared_ptr<std::atomic<int>> pendingBlocks = std::make_shared<std::atomic<int>>(0);
    IDispatcher* dispatcher = nullptr;  // the owner's; set before the threads start
    std::weak_ptr<TComm*> owner;

    // Every notice goes through here. Threads left behind outlive their owner and may outlive
    // its dispatcher (the window's dies with the window): once the owner has given them up
    // (LeaveDispatcher), they post nothing.
    bool Post(std::function<void()> task) {
        std::lock_guard lk(postMu);
        if (dispatcherLeft) return false;
        return dispatcher->Post(std::move(task));
    }
    // The owner gives the threads up: no notice reaches the dispatcher after this returns,
    // unless a thread was inside a post for the whole of `ms` (false; it is refused later).
    // (Polled with try_lock rather than a timed lock: ThreadSanitizer does not see the clock
    // lock a timed mutex takes and reports its unlock as one of an unlocked mutex.)
    bool LeaveDispatcher(int ms) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
        for (;;) {
            if (postMu.try_lock()) {
                dispatcherLeft = true;
                postMu.unlock();
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                dispatcherLeft = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void ThreadEnded() {
        std::lock_guard lk(runMu);
        --running;
        runCv.notify_all();
    }
    // True when every thread ended within ms.
    bool WaitForThreads(int ms) {
        std::unique_lock lk(runMu);
        return runCv.wait_for(lk, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                              [this] { return running == 0; });
    }

    enum class Start { Started, NoReadThread, NoWriteThread };
    // Starts the read thread, then the write thread, each counted in `running`. When the write
    // thread cannot start, the read thread is still running: the caller stops it.
    template <typename S>
    static Start StartThreads(const std::shared_ptr<S>& shared, std::thread& readThread,
                              std::thread& writeThread, void (*readBody)(std::shared_ptr<S>),
                              void (*writeBody)(std::shared_ptr<S>)) {
        try {
            shared->running = 1;
            readThread = std::thread(readBody, shared);
        } catch (const std::system_error&) {
            shared->running = 0;
            return Start::NoReadThread;
        }
        shared->writeAlive.store(true);
        try {
            {
                std::lock_guard lk(shared->runMu);
                ++shared->running;
            }
            writeThread = std::thread(writeBody, shared);
        } catch (const std::system_error&) {
            {
                std::lock_guard lk(shared->runMu);
                --shared->running;
            }
            shared->writeAlive.store(false);
            return Start::NoWriteThread;
        }
        return Start::Started;
    }

    // StartThreads for TComm::OpenPort: when a thread cannot start, `stopThreads` ends the one
    // already running, `releaseDevice` gives the port back, and the port's error is thrown.
    template <typename S, typename StopThreads, typename ReleaseDevice>
    static void StartThreadsOrThrow(const std::shared_ptr<S>& shared, std::thread& readThread,
                                    std::thread& writeThread, void (*readBody)(std::shared_ptr<S>),
                                    void (*writeBody)(std::shared_ptr<S>), StopThreads stopThreads,
                                    ReleaseDevice releaseDevice, const std::string& port) {
        switch (StartThreads(shared, readThread, writeThread, readBody, writeBody)) {
            case Start::Started:
                return;
            case Start::NoReadThread:
                releaseDevice();
                throw ECommsError(kCommNoReadThread, ErrorKind::OsFailure, {}, port);
            case Start::NoWriteThread:
                stopThreads();
                releaseDevice();
                throw ECommsError(kCommNoWriteThread, ErrorKind::OsFailure, {}, port);
        }
    }

    // After the stop was signalled: joins both threads when they end within `limitMs` (true);
    // otherwise a thread is stuck (in a handler it called, in the driver) and both are left
    // behind (false): they keep this state, and the caller hands it what they may still use.
    bool JoinThreads(std::thread& readThread, std::thread& writeThread, int limitMs) {
        if (WaitForThreads(limitMs)) {
            if (readThread.joinable()) readThread.join();
            if (writeThread.joinable()) writeThread.join();
            return true;
        }
        if (readThread.joinable()) readThread.detach();
        if (writeThread.joinable()) writeThread.detach();
        return false;
    }

    // Runs `raise` with the component on the owner's thread, unless it is gone by then.
    template <typename F>
    bool Notify(F raise) {
        return Post([owner = owner, raise = std::move(raise)]() mutable {
            auto self = owner.lock();
            if (self) raise(**self);
        });
    }
    bool NotifyData(Bytes block) {
        auto pending = pendingBlocks;
        pending->fetch_add(1);
        const bool posted = Post([owner = owner, pending, block = std::move(block)]() mutable {
            pending->fetch_sub(1);
            auto self = owner.lock();
            if (!self) return;
            TComm& c = **self;
            auto handler = c.OnReceiveData;  // a handler may reassign the event
            if (handler) handler(c, block);
        });
        if (!posted) pending->fetch_sub(1);
        return posted;
    }
    void PostHangup() {
        Notify([](TComm& c) {
            auto handler = c.OnRequestHangup;
            if (handler) handler(c);
        });
    }
    bool NotifyError(std::uint32_t flags) {
        return Notify([flags](TComm& c) {
            auto handler = c.OnReceiveError;
            if (handler) handler(c, flags);
        });
    }
    bool NotifyModem(std::uint32_t bits) {
        return Notify([bits](TComm& c) {
            auto handler = c.OnModemStateChange;
            if (handler) handler(c, bits);
        });
    }
    bool NotifySendEmpty() {
        return Notify([](TComm& c) {
            auto handler = c.OnSendDataEmpty;
            if (handler) handler(c);
        });
    }
};

}  // namespace brenik::detail
