/*
 * Drives LoopComTimer as a chain of EventLoop timers, each started by the previous one's callback
 * while enabled.
 */
#include "tests/support/memory_controls.h"

namespace brenik {

void LoopComTimer::Enable() {
    if (enabled_) return;
    enabled_ = true;
    Arm();
}

void LoopComTimer::Disable() {
    if (!enabled_) return;
    enabled_ = false;
    if (id_ != 0) loop_.CancelTimer(id_);
    id_ = 0;
}

void LoopComTimer::Arm() {
    id_ = loop_.StartTimer(intervalMs_, [this] {
        id_ = 0;
        if (!enabled_) return;
        if (onTimer_) onTimer_();
        // A nonzero id_ here means the handler already re-armed through Disable then Enable.
        if (enabled_ && id_ == 0) Arm();  // still enabled: tick again after the interval
    });
}

}  // namespace brenik
