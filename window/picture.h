// The About window's picture rules, for every toolkit: the largest picture taken (per side, in
// total, in scans of a progressive picture, in file bytes), which picture is shown, over a
// small decoder interface. Broken, truncated or oversized input never ends the program: the
// built-in picture stays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/encoding.h"

namespace brenik {

// Largest picture accepted, per side and in total; larger ones are refused before decoding.
inline constexpr unsigned kMaxPictureSide = 4096;
inline constexpr unsigned long kMaxPicturePixels = 4096UL * 4096UL;
// Most scans of a progressive picture decoded (a natural progression has a dozen or so; a
// picture with more is refused, as libjpeg-turbo's own tools do past a few hundred).
inline constexpr int kMaxPictureScans = 500;
// Largest file read.
inline constexpr std::size_t kMaxPictureFileBytes = 32u * 1024 * 1024;

// Neither side empty nor above the limits.
bool PictureSizeAccepted(unsigned width, unsigned height);

struct PictureSize {
    unsigned width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
};

// A decoded picture: RGB, 3 bytes per pixel, rows without padding.
struct RgbPicture {
    std::vector<std::uint8_t> pixels;
    unsigned width = 0, height = 0;
};

class IPictureDecoder {
  public:
    virtual ~IPictureDecoder() = default;
    // The size from the header alone; empty when the header is broken or the picture would be
    // refused for its size.
    virtual PictureSize HeaderSize(ByteView data) const = 0;
    // Nothing when the data is broken, truncated, too large, or a progressive picture whose
    // scans are too many or do not form a consistent progression.
    virtual std::optional<RgbPicture> Decode(ByteView data) const = 0;
};

// JPEG pictures (libjpeg).
const IPictureDecoder& JpegDecoder();

// The bytes of a picture file, empty when it is missing, not a regular file, unreadable or
// larger than kMaxPictureFileBytes.
std::string ReadPictureFile(const std::string& path);

// The About window's picture: About.jpg in `folder` (ending in '/') when it is there and its
// header gives a size the rules take (decoded only when the window is first shown; if the rest
// then fails, the built-in picture after all), else the built-in picture.
struct AboutPicture {
    bool fromFile = false;
    std::string fileBytes;  // fromFile: the file, not decoded yet
    PictureSize size;       // its size from the header
};
inline constexpr const char* kAboutPictureFileName = "About.jpg";
AboutPicture ChooseAboutPicture(const std::string& folder, const IPictureDecoder& decoder,
                                ByteView builtin);

}  // namespace brenik
