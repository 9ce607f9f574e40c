#include "window/expand_place.h"

#include <algorithm>

namespace brenik {

int OuterWidth(const ExpandGeometry& g, bool expanded) {
    return expanded ? g.moreLeft + g.moreWidth + g.paramLeft + 5 : g.moreLeft + 5;
}

namespace {

// The left edge that keeps a window of `width` standing at `left` within the right edge of
// `work`, moving it left the least, never to the right; a window wider than the work area
// centred on it.
int Within(int left, int width, Span work) {
    if (left + width <= work.right) return left;
    const int workWidth = work.right - work.left;
    if (width > workWidth) return std::min(left, work.left - (width - workWidth) / 2);
    return std::min(left, work.right - width);
}

}  // namespace

int ExpandPlacement::Expand(int left, int width, Span work) {
    expandedLeft_ = Within(left, width, work);
    shift_ = std::max(0, left - expandedLeft_);
    return expandedLeft_;
}

int ExpandPlacement::Collapse(int left, int width, Span work) {
    const int shift = shift_;
    shift_ = 0;
    if (shift == 0 || left != expandedLeft_) return left;
    return Within(left + shift, width, work);
}

}  // namespace brenik
