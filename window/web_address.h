// Web addresses taken from the language table (editable by the user) are handed to the
// desktop only when they are plain http or https addresses with a host (or mailto addresses
// where allowed); any other scheme, a file path or a command is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brenik {

// The address to open (trimmed), or nothing when `text` must not be opened.
std::optional<std::string> OpenableWebAddress(std::string_view text, bool allowMailto);

}  // namespace brenik
