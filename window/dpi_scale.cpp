#include "window/dpi_scale.h"

#include <cstdint>

namespace brenik {

int ScalePixels(int pixels, int dpi) {
    if (dpi <= 0) dpi = kBaseDpi;
    const std::int64_t scaled = static_cast<std::int64_t>(pixels) * dpi;
    const std::int64_t half = kBaseDpi / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi
                                        : -((-scaled + half) / kBaseDpi));
}

Rect ScaleRect(const Rect& r, int dpi) {
    return {ScalePixels(r.x, dpi), ScalePixels(r.y, dpi), ScalePixels(r.width, dpi),
            ScalePixels(r.height, dpi)};
}

int ScaleFontPixels(const FontSpec& font, int dpi) {
    const int pixels = ScalePixels(font.pixelSize, dpi);
    return font.pixelSize > 0 && pixels < 1 ? 1 : pixels;
}

}  // namespace brenik
