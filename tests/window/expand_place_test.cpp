// The main window's place when the expand switch changes its width: on the work area of its
// monitor, and back where it was on collapsing when expanding moved it.
#include <gtest/gtest.h>

#include "window/expand_place.h"

namespace brenik {
namespace {

TEST(ExpandPlacement, KeepsTheWindowOnTheWorkAreaAndMovesItBackOnlyWhenItMovedIt) {
    constexpr int kNarrow = 939, kWide = 1299;  // at 144 DPI
    struct Row {
        const char* name;
        Span work;
        int left;
        int expanded;     // left edge after expanding
        int userMovesTo;  // -1: left where expanding put it
        int collapsed;    // left edge after collapsing
    } rows[] = {
        {"room on the right", {0, 1920}, 100, 100, -1, 100},
        {"runs past the right edge", {0, 1920}, 800, 1920 - kWide, -1, 800},
        {"wider than the work area: centred on it", {0, 1280}, 172, -9, -1, 172},
        {"a second monitor to the right", {1280, 3200}, 2000, 3200 - kWide, -1, 2000},
        {"moved by the user while expanded", {0, 1920}, 800, 1920 - kWide, 300, 300},
        {"partly left of the work area", {100, 1500}, 50, 50, -1, 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ExpandPlacement place;
        const int expanded = place.Expand(r.left, kWide, r.work);
        EXPECT_EQ(expanded, r.expanded);
        const int now = r.userMovesTo >= 0 ? r.userMovesTo : expanded;
        EXPECT_EQ(place.Collapse(now, kNarrow, r.work), r.collapsed);
        // A second collapse (a language switch re-applies the state) does not move it again.
        EXPECT_EQ(place.Collapse(r.collapsed, kNarrow, r.work), r.collapsed);
    }
}

}  // namespace
}  // namespace brenik
