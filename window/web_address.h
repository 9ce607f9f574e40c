// Web addresses taken from the language table (editable by the user) are handed to the
// desktop only when they are plain http or https addresses with a host (or mailto addresses
// where allowed); any other scheme, a file path or a command is refused.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brenik {

// The address to open (trimmed), or nothing when `text` must not be opened.
std::optional<std::string> OpenableWebAddress(std::string_view text, bool allowMailto);

// The desktop's "open" action for an address the rule allowed; false when it failed. Windows:
// the shell's "open" verb (window/win32/desktop_open.h); the Qt window hands a QUrl to Qt's
// desktop services.
using DesktopOpener = std::function<bool(const std::string& address)>;

// The one way a window opens a text as a web address: the rule, then `open` with the trimmed
// address. False when the rule refused the text (`open` is not called) or `open` failed.
bool OpenWebAddress(std::string_view text, bool allowMailto, const DesktopOpener& open);

}  // namespace brenik
