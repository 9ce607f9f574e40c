// The one error type of the layers below the window: what went wrong (a kind a caller can
// decide on), the operating system's reason where there is one, and what it concerns.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/error_kind.h"

namespace brenik {

// The operating system's reason: an errno value, or a Windows error code.
struct OsCause {
    enum class System : std::uint8_t { None, Errno, Windows };
    long code = 0;
    System system = System::None;

    static OsCause Errno(int err) { return err == 0 ? OsCause{} : OsCause{err, System::Errno}; }
    static OsCause Windows(unsigned long code) {
        return code == 0 ? OsCause{} : OsCause{static_cast<long>(code), System::Windows};
    }
    explicit operator bool() const { return system != System::None; }
    bool operator==(const OsCause&) const = default;
    // Whether it is this errno value (the reasons the program decides itself, such as EISDIR,
    // are errno values on every system).
    bool Is(int err) const { return system == System::Errno && code == err; }
    // The system's text for it (as ErrnoText gives it for errno values); empty for none.
    std::string Text() const;
};

// The kind an errno value means where nothing more is known (ENOENT: not found, EACCES and
// EPERM: denied, EBUSY: busy, ...).
ErrorKind ErrorKindOfErrno(int err);
// The same for a cause of either system (a Windows code by its errno counterpart).
ErrorKind ErrorKindOf(const OsCause& cause);

// The reason a whole file could not be read, for messages: "not a regular file" (EINVAL),
// "the file is too large" (EFBIG), otherwise the system's text.
std::string FileReadErrorText(const OsCause& cause);

class Error : public std::runtime_error {
  public:
    Error(ErrorKind kind, const std::string& text, OsCause cause = {}, std::string subject = {})
        : std::runtime_error(text), kind_(kind), cause_(cause), subject_(std::move(subject)) {}
    ErrorKind Kind() const { return kind_; }
    const OsCause& Cause() const { return cause_; }
    // What the error concerns: a path, a port or an address ("" where nothing is named).
    const std::string& Subject() const { return subject_; }

  private:
    ErrorKind kind_;
    OsCause cause_;
    std::string subject_;
};

}  // namespace brenik
