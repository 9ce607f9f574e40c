// The number edits apply the edit rules to what the user types and pastes, never to the
// program's text.
#include <gtest/gtest.h>

#include <string>

#include "tests/winui/controls_host.h"
#include "winui/key_filter.h"

using namespace brenik;
using namespace brenik::winui;
using namespace brenik::winui::test;

TEST_F(KeyFilter, NumberEditTakesOnlyWhatItsRulesAllowFromTheUser) {
    struct Row {
        const char* name;
        // Going by the rows, Digits also lets a dot through, and DigitsOrDot also lets a slash
        // through.
        KeyRule keys;
        // 0 means no length limit in these rows; 5 stops both typing and pasting at five
        // characters.
        int limit;
        const char* before;  // set by the program
        const char* typed;   // WM_CHAR, one by one
        const char* pasted;  // through the clipboard, or none
        const char* after;
    } rows[] = {
        {"a letter is refused", KeyRule::Digits, 0, "12", "a", nullptr, "12"},
        {"digits and dots pass", KeyRule::Digits, 0, "", "1.5", nullptr, "1.5"},
        {"a slash passes the address rule", KeyRule::DigitsOrDot, 0, "", "1/2", nullptr, "1/2"},
        {"typing stops at the limit", KeyRule::Digits, 5, "", "1234567", nullptr, "12345"},
        {"the program's longer text stays", KeyRule::Digits, 5, "0008234", "9", nullptr, "0008234"},
        {"a paste keeps its allowed characters", KeyRule::DigitsOrDot, 0, "", "", "19a2.1x68",
         "192.168"},
        {"a paste is cut at the limit", KeyRule::Digits, 5, "12", "", "34567", "12345"},
        {"backspace removes", KeyRule::Digits, 5, "123", "\b", nullptr, "12"},
    };
    for (const Row& r : rows) {
        HWND edit = Edit(ES_AUTOHSCROLL);
        // The rules are installed before the program sets its text. The "0008234" row shows that
        // text is kept even past the limit of 5; only user input is filtered.
        InstallEditRules(edit, r.keys, r.limit);
        SetWindowTextW(edit, Wide(r.before).c_str());
        // A selection start and end past the text's length put the caret at the end, so typed and
        // pasted characters append.
        SendMessageW(edit, EM_SETSEL, 1000, 1000);
        // Each character is sent as WM_CHAR, the message a key press produces, so the filter sees
        // it as typing; "\b" is backspace.
        for (const char* c = r.typed; *c != 0; ++c)
            SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(*c), 0);
        if (r.pasted != nullptr) {
            // The text is placed as CF_UNICODETEXT in movable global memory, with its terminating
            // null copied too.
            ASSERT_TRUE(OpenClipboard(parent_));
            EmptyClipboard();
            const std::wstring w = Wide(r.pasted);
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
            std::copy(w.c_str(), w.c_str() + w.size() + 1, static_cast<wchar_t*>(GlobalLock(mem)));
            GlobalUnlock(mem);
            SetClipboardData(CF_UNICODETEXT, mem);
            CloseClipboard();
            // WM_PASTE makes the edit take the clipboard text through the rules: "19a2.1x68" loses
            // its letters to become "192.168", and "34567" after "12" is cut to "345" at the limit
            // of 5.
            SendMessageW(edit, WM_PASTE, 0, 0);
        }
        EXPECT_EQ(Text(edit), r.after) << r.name;
        // Each row gets a fresh edit, so no text or installed rule carries over to the next row.
        DestroyWindow(edit);
    }
}
