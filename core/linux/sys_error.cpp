#include "core/sys_error.h"

#include <cerrno>
#include <cstring>

namespace brenik {

std::string ErrnoText(int err) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = strerror_r(err, buf, sizeof buf);
    if (text != nullptr && *text != '\0') return std::string(text);
    std::string s = "error ";
    s += std::to_string(err);
    return s;
}

std::string WindowsErrorText(unsigned long code) {
    return "Windows error " + std::to_string(code);
}

ErrorKind WindowsErrorKind(unsigned long) {
    return ErrorKind::OsFailure;
}

}  // namespace brenik
