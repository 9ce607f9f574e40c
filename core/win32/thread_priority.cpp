#include "core/win32/thread_priority.h"

#include <windows.h>

#include <atomic>

namespace brenik::win32 {

namespace {
std::atomic<PriorityObserver> g_observer{nullptr};
}  // namespace

int PriorityOf(ThreadRole role) {
    switch (role) {
        case ThreadRole::SerialRead:
            return THREAD_PRIORITY_HIGHEST;
        case ThreadRole::UdpReceive:
        case ThreadRole::SerialWrite:
            return THREAD_PRIORITY_ABOVE_NORMAL;
    }
    return THREAD_PRIORITY_NORMAL;
}

void TakeThreadPriority(ThreadRole role) {
    // A refusal leaves the thread at normal priority: it still works, only less promptly.
    SetThreadPriority(GetCurrentThread(), PriorityOf(role));
    if (PriorityObserver observer = g_observer.load())
        observer(role, GetThreadPriority(GetCurrentThread()));
}

void SetPriorityObserver(PriorityObserver observer) {
    g_observer.store(observer);
}

}  // namespace brenik::win32
