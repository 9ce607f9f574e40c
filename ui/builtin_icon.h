// The program's icon as a PNG compiled into the program (used when no theme icon is installed).
#pragma once

#include <cstddef>

namespace brenik {

extern const unsigned char kBuiltinIconPng[];
extern const std::size_t kBuiltinIconPngSize;

}  // namespace brenik
