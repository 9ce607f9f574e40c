// Opens a web address with the shell's "open" verb when the window layer's rule takes it
// (window/web_address.h): http and https addresses with a host, mailto where allowed.
#pragma once

#include <string>

namespace brenik::winui {

bool OpenWebAddress(const std::string& text, bool allowMailto);

}  // namespace brenik::winui
