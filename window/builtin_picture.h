// The About window's built-in picture, a JPEG compiled into the program.
#pragma once

#include <cstddef>

namespace brenik {

extern const unsigned char kBuiltinAboutJpeg[];
extern const std::size_t kBuiltinAboutJpegSize;

}  // namespace brenik
