/*
 * Puts a UTF-8 text on the Windows clipboard as CF_UNICODETEXT, retrying the open for a short
 * while and raising std::runtime_error when the open or the hand-over fails.
 */
#include "winui/clipboard.h"

#include <algorithm>
#include <stdexcept>

#include "winui/view_adapters.h"

namespace brenik::winui {

void PutOnClipboard(HWND owner, const std::string& text) {
    const std::wstring w = Wide(text);
    // Another program may hold the clipboard for a moment.
    bool open = false;
    for (int attempt = 0; attempt < 10 && !open; ++attempt) {
        open = OpenClipboard(owner) != 0;
        if (!open) Sleep(10);
    }
    if (!open) throw std::runtime_error("Unable to open the clipboard");
    // Emptying makes `owner` the clipboard's owner, which SetClipboardData needs.
    EmptyClipboard();
    // One more character for the terminating null, which is copied too.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t));
    bool done = false;
    if (memory != nullptr) {
        if (void* p = GlobalLock(memory)) {
            std::copy(w.c_str(), w.c_str() + w.size() + 1, static_cast<wchar_t*>(p));
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds, the memory belongs to the system and must not be
            // freed here.
            done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    if (!done) throw std::runtime_error("Unable to put the text on the clipboard");
}

}  // namespace brenik::winui
