// The window's pixel layout at other screen densities: the description gives every rectangle
// and font in pixels at 96 dots per inch; a window on a screen of `dpi` scales each by dpi/96,
// every number rounded to the nearest pixel on its own, so no control is more than half a
// pixel off its place and no two controls that touch in the description overlap by more.
#pragma once

#include "window/description.h"

namespace brenik {

inline constexpr int kBaseDpi = 96;

// `pixels` at `dpi`, rounded to the nearest pixel (halves away from zero). A density that is
// not positive counts as 96.
int ScalePixels(int pixels, int dpi);
Rect ScaleRect(const Rect& rect, int dpi);
// A font's pixel height at `dpi` (at least 1 for a font that has a size).
int ScaleFontPixels(const FontSpec& font, int dpi);

}  // namespace brenik
