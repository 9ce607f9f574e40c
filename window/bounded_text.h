// The rule of the window's bounded text views (the log and the data stream). In normal use the
// bound is never reached and a view keeps every line. A flood (datagrams arriving without end,
// a serial line that never falls silent) would otherwise grow it until memory runs out: past
// `maxLines` lines or `maxChars` characters the oldest lines are removed, down to three
// quarters of the bound (so the work is done once per many appends), and the first line says
// how many were removed. A toolkit's view counts its lines and characters and removes what
// this rule says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace brenik {

struct TextBound {
    static constexpr int kMaxLines = 20000;
    static constexpr std::size_t kMaxChars = 16 * 1024 * 1024;
    int maxLines = kMaxLines;  // at least 4
    std::size_t maxChars = kMaxChars;
};

// How many of the oldest lines go (after the notice line, when the view shows one); 0 when the
// view is within the bound. `lines`/`chars` are what the view holds (each line counted with its
// line break); `lineLength(i)` gives the length of line i, the notice line being line 0 when
// `hasNotice`. The newest line always stays, however long it is.
std::int64_t LinesToRemove(const TextBound& bound, int lines, std::size_t chars, bool hasNotice,
                           const std::function<std::size_t(int)>& lineLength);

// The first line of a view whose oldest lines were removed, in the window's language. It is
// no row of the language table, whose 120 rows and file stay as they are.
std::string RemovedNotice(std::int64_t lines, bool chinese);

}  // namespace brenik
