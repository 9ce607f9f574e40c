// About.jpg of any content through the windows' JPEG decoder: nothing may crash, and a
// picture that decodes is within the size limits, holds every pixel, and has the size its
// header alone gives.
#include <cstddef>
#include <cstdint>

#include "window/picture.h"

using namespace brenik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    const auto picture = JpegDecoder().Decode(bytes);
    const PictureSize headerSize = JpegDecoder().HeaderSize(bytes);
    if (!picture) return 0;
    // The size read from the header alone is the size of the decoded picture.
    if (picture->width != headerSize.width || picture->height != headerSize.height)
        __builtin_trap();
    if (!PictureSizeAccepted(picture->width, picture->height)) __builtin_trap();
    // Every row is there, 3 bytes per pixel.
    if (picture->pixels.size() != std::size_t{picture->width} * picture->height * 3)
        __builtin_trap();
    return 0;
}
