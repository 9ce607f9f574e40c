// The one mapping from errno values to the messages this program shows.
#pragma once

#include <string>

namespace brenik {

// A short English text for an errno value, as strerror would give it, never empty.
std::string ErrnoText(int err);

}  // namespace brenik
