/*
 * Decides how many of the oldest lines a flooded view drops and writes the notice that replaces
 * them.
 */
#include "window/bounded_text.h"

#include <algorithm>

namespace brenik {

std::int64_t LinesToRemove(const TextBound& bound, int lines, std::size_t chars, bool hasNotice,
                           const std::function<std::size_t(int)>& lineLength) {
    const int maxLines = std::max(bound.maxLines, 4);
    if (lines <= maxLines && chars <= bound.maxChars) return 0;
    // For example, maxLines 20000 keeps 15000. Then 20001 lines with no notice remove 5001. With a
    // notice, the notice is set aside first and 5000 go.
    const int keepLines = maxLines / 4 * 3;
    const std::size_t keepChars = bound.maxChars / 4 * 3;
    const int total = lines;
    int first = 0;
    if (hasNotice) {  // the notice goes and comes back with the new count
        lines -= 1;
        chars -= std::min(chars, lineLength(0));
        first = 1;
    }
    std::int64_t removed = 0;
    // Stopping before total - 1 keeps the newest line even when it alone exceeds keepChars.
    for (int i = first; i < total - 1 && (lines > keepLines || chars > keepChars); ++i) {
        chars -= std::min(chars, lineLength(i));
        --lines;
        ++removed;
    }
    return removed;
}

std::string RemovedNotice(std::int64_t lines, bool chinese) {
    const std::string n = std::to_string(lines);
    if (chinese) return "[已删除 " + n + " 行较早的内容；此处保留最新的内容]";
    return "[" + n + " older lines removed; this view keeps the newest lines]";
}

}  // namespace brenik
