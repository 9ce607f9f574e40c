// The one mapping from errno values to the messages this program shows.
#pragma once

#include <string>

namespace brenik {

// A short English text for an errno value, as strerror would give it, never empty.
std::string ErrnoText(int err);
// The same for reading a whole file (ReadWholeFile's results): EINVAL is "not a regular file",
// EFBIG "the file is too large".
std::string FileReadErrorText(int err);
// The system's text for a Windows error code (on other systems "Windows error N").
std::string WindowsErrorText(unsigned long code);

}  // namespace brenik
