// The clipboard of the Win32 window: a text put on it as Unicode text.
#pragma once

#include <windows.h>

#include <string>

namespace brenik::winui {

// Puts `text` on the clipboard for `owner`; raises std::runtime_error when the clipboard cannot
// be opened (another program holds it for more than 100 ms) or does not take the text.
void PutOnClipboard(HWND owner, const std::string& text);

}  // namespace brenik::winui
