// UTF-8 <-> UTF-16 for the wide-character system calls, and the Windows error codes mapped to
// errno values for the portable callers.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace brenik::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// The errno value that says what a Windows error code means to a caller (ENOENT, EACCES,
// EBUSY, ...); EIO for codes without a closer one.
int ErrnoOf(unsigned long winError);
// The system's text for a Windows error code (FormatMessageW), in the user's language.
std::string ErrorText(unsigned long winError);
// The kind a Windows error code means where nothing more is known.
ErrorKind ErrorKindOf(unsigned long winError);
// The value of an environment variable, whatever its length; empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);

}  // namespace brenik::win32
