// The window's pixel layout at other screen densities: the description gives every rectangle
// and font in pixels at 96 dots per inch; a window on a screen of `dpi` scales each by dpi/96,
// every number rounded to the nearest pixel on its own, so no control is more than half a
// pixel off its place and no two controls that touch in the description overlap by more.
#pragma once

#include <span>
#include <vector>

#include "window/description.h"

namespace brenik {

inline constexpr int kBaseDpi = 96;

// `pixels` at `dpi`, rounded to the nearest pixel (halves away from zero). A density that is
// not positive counts as 96.
int ScalePixels(int pixels, int dpi);
Rect ScaleRect(const Rect& rect, int dpi);
// A font's pixel height at `dpi` (at least 1 for a font that has a size).
int ScaleFontPixels(const FontSpec& font, int dpi);

// A one-line label's text is never cut: where its text is wider than the label (a font's
// rounding at some density, or a system that stands in another face for the described one),
// the label grows by the difference on the side its alignment leaves free (a centred label on
// both); otherwise it keeps its place and size.
Rect FitToText(Rect label, Align align, int textWidth);

// Left-aligned one-line labels at their places (parallel to `textWidths`, in creation order; a
// width of 0 marks a control that is no such label, which keeps its place): each fitted to its
// text, and a control that the text of a label before it on its line now reaches moves right to
// stay a pixel clear of that text ("Version:" and the version number after it).
std::vector<Rect> FitLabelsOnTheirLines(std::span<const Rect> places,
                                        std::span<const int> textWidths);

}  // namespace brenik
