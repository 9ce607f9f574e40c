// About.jpg of any content through the window's JPEG decoder: nothing may crash, and a
// picture that decodes is within the size limits, in the one pixel format the window draws,
// and has the size its header alone gives.
#include <cstddef>
#include <cstdint>

#include "ui/jpeg_picture.h"

using namespace brenik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QImage image = DecodeJpeg(data, size);
    const QSize headerSize = JpegSize(data, size);
    if (image.isNull()) return 0;
    // The size read from the header alone is the size of the decoded picture.
    if (image.size() != headerSize) __builtin_trap();
    if (image.width() <= 0 || image.height() <= 0 ||
        static_cast<unsigned>(image.width()) > kMaxJpegSide ||
        static_cast<unsigned>(image.height()) > kMaxJpegSide ||
        image.format() != QImage::Format_RGB888)
        __builtin_trap();
    // Every row is there (the last pixel can be read).
    (void)image.pixel(image.width() - 1, image.height() - 1);
    return 0;
}
