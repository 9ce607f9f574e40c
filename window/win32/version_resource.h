// The file version of a program file's version resource (Windows).
#pragma once

#include <string>

namespace brenik {

// The fixed file version of the file at `path` (UTF-8) as FormatVersionText gives it, or an
// empty text when the file carries no version information or its fixed part cannot be read.
std::string FileVersionText(const std::string& path);

}  // namespace brenik
