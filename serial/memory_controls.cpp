/*
 * Splits received text into lines at each CRLF, and repeats a callback on an event loop timer for
 * as long as it stays enabled.
 */
#include "serial/memory_controls.h"

namespace brenik {

// A lone CR or LF stays in the line; the piece after the last CRLF is always pushed, so "a\r\n"
// gives "a" and "".
void MemoryViews::Append(std::vector<std::string>& lines, const std::string& text) {
    std::size_t start = 0;
    for (;;) {
        std::size_t crlf = text.find("\r\n", start);
        if (crlf == std::string::npos) {
            lines.push_back(text.substr(start));
            return;
        }
        lines.push_back(text.substr(start, crlf - start));
        start = crlf + 2;
    }
}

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
        if (enabled_ && id_ == 0) Arm();  // still enabled: tick again after the interval
    });
}

}  // namespace brenik
