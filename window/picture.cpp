/*
 * Checks picture sizes against the limits, reads a capped picture file, and picks the About
 * picture: the file when the decoder accepts its header, else the built-in bytes.
 */
#include "window/picture.h"

#include <cerrno>

#include "core/atomic_file.h"

namespace brenik {

bool PictureSizeAccepted(unsigned width, unsigned height) {
    // The sides are checked first, so the product is at most 4096 × 4096 = 16,777,216, which
    // equals kMaxPicturePixels and is accepted.
    return width != 0 && height != 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           static_cast<unsigned long>(width) * height <= kMaxPicturePixels;
}

std::string ReadPictureFile(const std::string& path) {
    std::string bytes;
    if (ReadWholeFile(path, bytes, kMaxPictureFileBytes)) return {};
    return bytes;
}

AboutPicture ChooseAboutPicture(const std::string& folder, const IPictureDecoder& decoder,
                                ByteView builtin) {
    AboutPicture chosen;
    std::string bytes = ReadPictureFile(folder + kAboutPictureFileName);
    if (!bytes.empty()) {
        const PictureSize size = decoder.HeaderSize(
            ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (!size.empty()) {
            chosen.fromFile = true;
            chosen.fileBytes = std::move(bytes);
            chosen.size = size;
            return chosen;
        }
    }
    // Also reached when the file's header is refused. The size may then be empty if the built-in
    // header is refused too.
    chosen.size = decoder.HeaderSize(builtin);
    return chosen;
}

}  // namespace brenik
