// The desktop's "open" action on Windows, for addresses the window layer's rule allowed
// (window/web_address.h: OpenWebAddress(text, allowMailto, OpenWithShell)).
#pragma once

#include <string>

namespace brenik {

// Asks the shell to open `address` (UTF-8) with its default handler: the "open" verb, no
// parameters, no working folder, a normal window. False when the shell could not.
bool OpenWithShell(const std::string& address);

}  // namespace brenik
