// The bounded text views' rule: how many of the oldest lines go, and the notice line in the
// window's language.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "window/bounded_text.h"

using namespace brenik;

namespace {

// Passes the line count, the total of all line lengths as the character count, and a callback that
// gives line i's length; at() throws if LinesToRemove asks for a line that does not exist.
std::int64_t Remove(const TextBound& b, const std::vector<std::size_t>& lengths, bool notice) {
    const std::size_t chars = std::accumulate(lengths.begin(), lengths.end(), std::size_t{0});
    return LinesToRemove(b, static_cast<int>(lengths.size()), chars, notice,
                         [&](int i) { return lengths.at(static_cast<std::size_t>(i)); });
}

}  // namespace

// Traced through the rows: once over the bound, lines go until three quarters are left. 9 lines
// against 8 keep 6, so 3 go. 150 characters against 100 must drop to 75 or fewer, so 3 lines of 30
// go. A bound of 1 counts as 4, so 5 lines keep 3.
TEST(BoundedText, LinesToRemove) {
    struct Row {
        const char* name;
        TextBound bound;
        std::vector<std::size_t> lengths;
        bool notice;
        std::int64_t want;
    } rows[] = {
        {"within the bound", {8, 1000}, std::vector<std::size_t>(8, 10), false, 0},
        {"one line over: down to three quarters",
         {8, 1000},
         std::vector<std::size_t>(9, 10),
         false,
         3},
        {"the notice is not counted as removed",
         {8, 1000},
         std::vector<std::size_t>(9, 10),
         true,
         2},
        {"too many characters", {100, 100}, std::vector<std::size_t>(5, 30), false, 3},
        {"the newest line stays however long", {100, 100}, {10, 10, 500}, false, 2},
        {"a bound below four lines counts as four",
         {1, 1000},
         std::vector<std::size_t>(5, 1),
         false,
         2},
    };
    for (const Row& r : rows) EXPECT_EQ(Remove(r.bound, r.lengths, r.notice), r.want) << r.name;
}

TEST(BoundedText, NoticeFollowsTheLanguage) {
    EXPECT_EQ(RemovedNotice(12, false),
              "[12 older lines removed; this view keeps the newest lines]");
    // The Chinese form (true) still carries the count but none of the English words.
    const std::string zh = RemovedNotice(12, true);
    EXPECT_NE(zh.find("12"), std::string::npos);
    EXPECT_EQ(zh.find("removed"), std::string::npos);
}
