// Where the main window stands when the expand switch changes its width. The window grows to
// the right; where that would run it past the right edge of its monitor's work area it moves
// left as far as needed. A window wider than the work area (the expanded window at 144 DPI on
// a screen 1280 pixels wide; the system lets a window be as wide as the screen and its two
// side frames) is centred on it, so that no more than a frame's width hangs off either side.
// Collapsing moves it back by what expanding took, but only when the window still stands where
// expanding put it: a window the user moved meanwhile stays where the user put it.
#pragma once

namespace brenik {

// A horizontal stretch of the screen, in pixels: [left, right).
struct Span {
    int left = 0;
    int right = 0;
};

// The main window's outer width collapsed and expanded, from the description's geometry: the
// collapsed window ends 5 pixels right of grp_More's left edge; the expanded one shows grp_More
// with the same margin grp_Param has on the left, plus 5.
struct ExpandGeometry {
    int moreLeft = 0;
    int moreWidth = 0;
    int paramLeft = 0;
};
int OuterWidth(const ExpandGeometry& g, bool expanded);

class ExpandPlacement {
  public:
    // The window's left edge after it grew to `width` from `left`, on a monitor whose work
    // area spans `work`.
    int Expand(int left, int width, Span work);
    // The window's left edge after it shrank to `width`, standing at `left`.
    int Collapse(int left, int width, Span work);

  private:
    int expandedLeft_ = 0;
    int shift_ = 0;  // how far expanding moved the window left
};

}  // namespace brenik
