// The priorities of the worker threads on Windows, as the design gives them: a UDP receive
// thread raised (above normal), so that datagrams leave the socket's buffer while the window
// thread is busy; the serial read thread at the highest priority below time-critical, the
// write thread one step lower (above normal), so that the 20 ms idle gap that ends a block is
// measured on time. Each thread sets its own at its start. (Linux keeps normal priorities:
// raising one needs CAP_SYS_NICE there.)
#pragma once

namespace brenik::win32 {

enum class ThreadRole { UdpReceive, SerialRead, SerialWrite };

// The THREAD_PRIORITY_* value of a role.
int PriorityOf(ThreadRole role);
// Gives the calling thread its role's priority; the priority the system then reports is handed
// to the observer, if one is set (tests).
void TakeThreadPriority(ThreadRole role);
using PriorityObserver = void (*)(ThreadRole role, int priority);
void SetPriorityObserver(PriorityObserver observer);

}  // namespace brenik::win32
