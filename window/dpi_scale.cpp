/*
 * Converts sizes given for kBaseDpi to a screen's DPI, rounding to the nearest pixel. It also
 * widens labels whose text is wider than described, pushes labels right of earlier labels on the
 * same line, and keeps a scaled font at least one pixel high.
 */
#include "window/dpi_scale.h"

#include <cstdint>

namespace brenik {

int ScalePixels(int pixels, int dpi) {
    // A zero or negative DPI falls back to kBaseDpi, which leaves sizes unscaled.
    if (dpi <= 0) dpi = kBaseDpi;
    // 64-bit arithmetic keeps pixels * dpi from overflowing int.
    const std::int64_t scaled = static_cast<std::int64_t>(pixels) * dpi;
    const std::int64_t half = kBaseDpi / 2;
    // Halves round away from zero, and negatives are mirrored: at 1.5 times kBaseDpi, 3 gives 4.5
    // and rounds to 5, while -3 gives -5.
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi
                                        : -((-scaled + half) / kBaseDpi));
}

Rect ScaleRect(const Rect& r, int dpi) {
    return {ScalePixels(r.x, dpi), ScalePixels(r.y, dpi), ScalePixels(r.width, dpi),
            ScalePixels(r.height, dpi)};
}

// The label only grows, never shrinks. A right-aligned label keeps its right edge, and a centred
// one moves left by half the growth, rounded toward zero: 100 wide with 105 of text moves left by
// 2.
Rect FitToText(Rect label, Align align, int textWidth) {
    const int over = textWidth - label.width;
    if (over <= 0) return label;
    label.width += over;
    if (align == Align::Right) label.x -= over;
    if (align == Align::Center) label.x -= over / 2;
    return label;
}

// Labels with no text width, or lying past the end of textWidths, are neither widened nor used to
// push others. Label i is checked against earlier labels as already moved: a label at x 8 with 50
// pixels of text pushes an overlapping one at x 40 to 59.
std::vector<Rect> FitLabelsOnTheirLines(std::span<const Rect> places,
                                        std::span<const int> textWidths) {
    std::vector<Rect> out(places.begin(), places.end());
    const auto width = [&](std::size_t i) { return i < textWidths.size() ? textWidths[i] : 0; };
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (width(i) > 0) out[i] = FitToText(out[i], Align::Left, width(i));
        // Labels before it that share its line and start left of it.
        for (std::size_t j = 0; j < i; ++j) {
            const Rect& before = out[j];
            const bool sameLine =
                before.y < out[i].y + out[i].height && out[i].y < before.y + before.height;
            if (width(j) <= 0 || !sameLine || before.x >= out[i].x) continue;
            const int textEnd = before.x + width(j);
            if (textEnd + 1 > out[i].x) out[i].x = textEnd + 1;
        }
    }
    return out;
}

// A positive size never scales down to zero pixels, even at a very low DPI.
int ScaleFontPixels(const FontSpec& font, int dpi) {
    const int pixels = ScalePixels(font.pixelSize, dpi);
    return font.pixelSize > 0 && pixels < 1 ? 1 : pixels;
}

}  // namespace brenik
