// The one mapping from errno values to the messages this program shows.
#pragma once

#include <string>

#include "core/error_kind.h"

namespace brenik {

// A short English text for an errno value, as strerror would give it, never empty.
std::string ErrnoText(int err);
// The system's text for a Windows error code (on other systems "Windows error N").
std::string WindowsErrorText(unsigned long code);
// The kind a Windows error code means (on other systems, where none occurs, a system failure).
ErrorKind WindowsErrorKind(unsigned long code);

}  // namespace brenik
