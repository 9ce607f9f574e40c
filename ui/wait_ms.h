// The wait of a serial command: returns after at least `ms` milliseconds of the monotonic
// clock, turning a nested event loop meanwhile, so that received data, timer ticks and
// replies are handled during the wait. The loop sleeps until an event or the deadline.
#pragma once

namespace brenik::ui {

void WaitMs(int ms);

}  // namespace brenik::ui
