/*
 * Maps errno values and Windows codes to the error kinds callers decide on, names each kind for
 * messages and gives an OsCause its system text; Windows codes go through WindowsErrorKind and
 * WindowsErrorText.
 */
#include "core/error.h"

#include <cerrno>

#include "core/sys_error.h"

namespace brenik {

std::string_view ErrorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::BadArgument:
            return "bad argument";
        case ErrorKind::NotFound:
            return "not found";
        case ErrorKind::Busy:
            return "busy";
        case ErrorKind::Denied:
            return "denied";
        case ErrorKind::Timeout:
            return "timeout";
        case ErrorKind::OsFailure:
            return "system failure";
        case ErrorKind::BadData:
            return "bad data";
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it reads as a
    // system failure.
    return "system failure";
}

ErrorKind ErrorKindOfErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EADDRNOTAVAIL:
            return ErrorKind::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return ErrorKind::Denied;
        case EBUSY:
        case EADDRINUSE:
        case EEXIST:
        // A lock or non-blocking call that would have to wait counts as busy.
        case EWOULDBLOCK:
            return ErrorKind::Busy;
        case ETIMEDOUT:
            return ErrorKind::Timeout;
        case EINVAL:
        case EISDIR:
        case ENOTDIR:
        case ENOTTY:
        case ENAMETOOLONG:
        case ELOOP:
            return ErrorKind::BadArgument;
        // ReadWholeFile returns EFBIG for a file over its bound, so an oversized file is bad data,
        // not a system failure.
        case EFBIG:
        case EILSEQ:
            return ErrorKind::BadData;
        default:
            return ErrorKind::OsFailure;
    }
}

ErrorKind ErrorKindOf(const OsCause& cause) {
    switch (cause.system) {
        case OsCause::System::None:
            // No cause means the reason is unknown, so it counts as a system failure.
            return ErrorKind::OsFailure;
        case OsCause::System::Errno:
            return ErrorKindOfErrno(static_cast<int>(cause.code));
        case OsCause::System::Windows:
            return WindowsErrorKind(static_cast<unsigned long>(cause.code));
    }
    return ErrorKind::OsFailure;
}

std::string FileReadErrorText(const OsCause& cause) {
    // ReadWholeFile decides these two reasons itself, so they get that rule's wording instead of
    // the system's text.
    if (cause.Is(EINVAL)) return "not a regular file";
    if (cause.Is(EFBIG)) return "the file is too large";
    return cause.Text();
}

std::string OsCause::Text() const {
    switch (system) {
        case System::None:
            return {};
        case System::Errno:
            return ErrnoText(static_cast<int>(code));
        case System::Windows:
            return WindowsErrorText(static_cast<unsigned long>(code));
    }
    return {};
}

}  // namespace brenik
