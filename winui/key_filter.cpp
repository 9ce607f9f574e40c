/*
 * Enforces number-field edit rules on edit controls by subclassing them. InstallEditRules attaches
 * EditRuleProc with a heap copy of the rules. That procedure first screens each typed character,
 * then lets the control apply the insertion and passes the text before and after to
 * CheckInsertion, which decides whether the change is kept, undone or replaced. The copy is freed
 * when the control is destroyed.
 */
#include "winui/key_filter.h"

#include <commctrl.h>

#include "window/edit_rules.h"
#include "winui/view_adapters.h"

namespace brenik::winui {

namespace {

struct EditRules {
    KeyRule keys;
    int typingLimit;
};

// wchar_t is 16 bits on Windows, so each code unit carries over unchanged in both directions.
std::u16string U16(const std::wstring& w) {
    return std::u16string(w.begin(), w.end());
}
std::wstring FromU16(const std::u16string& s) {
    return std::wstring(s.begin(), s.end());
}

// The edit rules of a number field: every insertion of the user (typed, pasted by keys or the
// context menu, committed by an input method) is judged by the window layer from the text before
// and after it; the text the program sets (WM_SETTEXT) is never filtered.
LRESULT Judged(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, const EditRules& rules) {
    // The text and selection are read before the default procedure runs, so a refused insertion
    // can be undone to exactly this state, selection included.
    const std::wstring before = WindowTextOf(edit);
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    const LRESULT result = DefSubclassProc(edit, msg, wParam, lParam);
    const std::wstring after = WindowTextOf(edit);
    // An insertion that changed nothing is not judged and never beeps.
    if (after == before) return result;
    const EditVerdict v = CheckInsertion(rules.keys, rules.typingLimit, U16(before), U16(after));
    if (v.beep) MessageBeep(MB_OK);
    switch (v.kind) {
        case EditVerdict::Accept:
            break;
        case EditVerdict::Refuse:
            SetWindowTextW(edit, before.c_str());
            SendMessageW(edit, EM_SETSEL, selStart, selEnd);
            break;
        case EditVerdict::Replace:
            SetWindowTextW(edit, FromU16(v.text).c_str());
            // Replace leaves an empty selection at the verdict's cursor.
            SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(v.cursor), v.cursor);
            break;
    }
    return result;
}

LRESULT CALLBACK EditRuleProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                              DWORD_PTR data) {
    const EditRules& rules = *reinterpret_cast<const EditRules*>(data);
    switch (msg) {
        case WM_CHAR: {
            const char16_t c = static_cast<char16_t>(wParam);
            const bool ctrlOrAlt =
                (GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0;
            // A character the key rule refuses outright is swallowed here and never reaches the
            // control; Ctrl or Alt being held is passed on to the rule.
            if (CheckTypedKey(rules.keys, std::u16string_view(&c, 1), ctrlOrAlt) ==
                TypedKey::RefuseWithBeep) {
                MessageBeep(MB_OK);
                return 0;
            }
            return Judged(edit, msg, wParam, lParam, rules);
        }
        case WM_PASTE:
        case WM_IME_CHAR:
        case WM_IME_COMPOSITION:
        case EM_REPLACESEL:
            return Judged(edit, msg, wParam, lParam, rules);
        // The rules allocated by InstallEditRules belong to this subclass and are freed here, once
        // the subclass is removed.
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, EditRuleProc, id);
            delete &rules;
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, msg, wParam, lParam);
}

}  // namespace

void InstallEditRules(HWND edit, KeyRule keys, int typingLimit) {
    // With no key rule and no positive limit there is nothing to judge, so no subclass is
    // attached.
    if (keys == KeyRule::None && typingLimit <= 0) return;
    SetWindowSubclass(edit, EditRuleProc, 1,
                      reinterpret_cast<DWORD_PTR>(new EditRules{keys, typingLimit}));
}

}  // namespace brenik::winui
