// What went wrong, as a kind a caller can decide on. Apart from the error type so that the
// system-specific mappings (sys_error.h) can name it without the error type naming them back.
#pragma once

#include <cstdint>
#include <string_view>

namespace brenik {

enum class ErrorKind : std::uint8_t {
    BadArgument,  // the caller named something that cannot be used so (not a port, bad address)
    NotFound,     // no such file, folder, device or address
    Busy,         // held by another program or already in use
    Denied,       // no permission
    Timeout,      // no answer in time
    OsFailure,    // the system failed for another reason
    BadData,      // what was read is not what it should be
};

// "bad argument", "not found", ... (for messages and test output).
std::string_view ErrorKindName(ErrorKind kind);

}  // namespace brenik
