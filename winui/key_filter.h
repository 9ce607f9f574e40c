// The edit rules (window/edit_rules.h) on the Win32 window's edit controls.
#pragma once

#include <windows.h>

#include "window/edit_rules.h"

namespace brenik::winui {

// The edit rules of a number field (window/edit_rules.h) on an edit control: every insertion of
// the user (typed, pasted by keys or the context menu, committed by an input method) is judged
// from the text before and after it, refused characters dropped with one beep; the text the
// program sets (WM_SETTEXT) is never filtered or cut.
void InstallEditRules(HWND edit, KeyRule keys, int typingLimit);

}  // namespace brenik::winui
