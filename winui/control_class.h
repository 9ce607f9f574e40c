// The Win32 class, styles and created height of a control of the window description: one table
// for the main window and for anything else that makes its controls (the start-up yardstick).
#pragma once

#include <windows.h>

#include "window/description.h"

namespace brenik::winui {

struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
    // A drop-down list is made as high as its closed box plus its open list.
    int height;
};

// The control of `row` placed at `r` (pixels at `dpi`), shown or hidden.
ControlClass ControlClassOf(const ControlRow& row, const Rect& r, bool visible, int dpi);

}  // namespace brenik::winui
