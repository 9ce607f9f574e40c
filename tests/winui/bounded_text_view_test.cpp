// The text views on multi-line edits: lines kept as the presenter gives them, a flood trimmed
// with the window layer's rule behind a notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/winui/controls_host.h"
#include "window/bounded_text.h"
#include "winui/bounded_text_view.h"

using namespace brenik;
using namespace brenik::winui;
using namespace brenik::winui::test;

TEST_F(BoundedTextView, KeepsTheLinesItIsGiven) {
    struct Step {
        bool set;
        const char* text;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        const char* shown;
    } rows[] = {
        {"an add to an empty view is its first line", {{false, "a"}}, "a"},
        {"an add after an emptied view is its first line",
         {{true, "x"}, {true, ""}, {false, "b"}},
         "b"},
        {"an add starts a new line", {{true, "a"}, {false, "b"}}, "a\r\nb"},
        {"an empty line added stays a line", {{false, ""}, {false, "x"}}, "\r\nx"},
        {"CR LF, CR and LF each end a line", {{true, "a\nb\rc\r\nd"}}, "a\r\nb\r\nc\r\nd"},
        {"UTF-8 texts", {{true, "操作中"}, {false, "→ 255"}}, "操作中\r\n→ 255"},
    };
    // Appended one by one, or in a batch (a slice of received datagrams) shown at its end.
    for (const bool batched : {false, true}) {
        for (const Row& r : rows) {
            HWND edit = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
            TEditTextView view(edit);
            if (batched) view.BeginBatch();
            for (const Step& s : r.steps) s.set ? view.Set(s.text) : view.Append(s.text);
            if (batched) view.EndBatch();
            EXPECT_EQ(Text(edit), r.shown) << r.name << (batched ? " (batched)" : "");
            DestroyWindow(edit);
        }
    }
}

TEST_F(BoundedTextView, FloodKeepsTheNewestLinesBehindANotice) {
    HWND edit = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
    TEditTextView view(edit, TextBound{8, 1 << 20});
    for (int i = 0; i < 40; ++i)
        view.Append("line " + std::to_string(i) + (i % 7 == 0 ? "\r\nx" : ""));
    const std::vector<std::string> lines = Lines(Text(edit));
    ASSERT_GE(lines.size(), 3U) << Text(edit);
    EXPECT_LE(lines.size(), 8U);
    EXPECT_EQ(lines.back(), "line 39");
    // The notice counts exactly the lines that are gone: 40 added plus 6 "x", less those shown.
    const std::int64_t removed = 46 - static_cast<std::int64_t>(lines.size() - 1);
    EXPECT_EQ(lines.front(), RemovedNotice(removed, false));
    // The lines after it are the newest, whole and in order.
    EXPECT_EQ(lines[lines.size() - 2], "line 38");
    // A batch larger than the bound: the same lines and notice as appended one by one.
    HWND batchedEdit = Edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
    TEditTextView batchedView(batchedEdit, TextBound{8, 1 << 20});
    batchedView.BeginBatch();
    for (int i = 0; i < 40; ++i)
        batchedView.Append("line " + std::to_string(i) + (i % 7 == 0 ? "\r\nx" : ""));
    EXPECT_EQ(Text(batchedEdit), "") << "nothing reaches the edit before the batch ends";
    EXPECT_EQ(Lines(batchedView.Text()).back(), "line 39") << "but the view's text has it";
    batchedView.EndBatch();
    const std::vector<std::string> batched = Lines(Text(batchedEdit));
    EXPECT_EQ(batched.back(), "line 39");
    EXPECT_LE(batched.size(), 8U);
    EXPECT_EQ(batched.front(),
              RemovedNotice(46 - static_cast<std::int64_t>(batched.size() - 1), false))
        << Text(batchedEdit);
    DestroyWindow(batchedEdit);
    view.Set("fresh");
    EXPECT_EQ(Text(edit), "fresh");
    // The user typed a line break into the view: later floods count the lines anew.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    SendMessageW(edit, WM_CHAR, '\r', 0);
    for (int i = 0; i < 10; ++i) view.Append("more " + std::to_string(i));
    const std::vector<std::string> after = Lines(Text(edit));
    EXPECT_EQ(after.front(), RemovedNotice(12 - static_cast<std::int64_t>(after.size() - 1), false))
        << Text(edit);
    EXPECT_EQ(after.back(), "more 9");
}
