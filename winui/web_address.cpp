/*
 * Binds the window layer's address rule to OpenWithShell and returns that rule's result.
 */
#include "winui/web_address.h"

#include "window/web_address.h"
#include "window/win32/desktop_open.h"

namespace brenik::winui {

bool OpenWebAddress(const std::string& text, bool allowMailto) {
    return brenik::OpenWebAddress(text, allowMailto, OpenWithShell);
}

}  // namespace brenik::winui
