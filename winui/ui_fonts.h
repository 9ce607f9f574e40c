// Fonts and density of the Win32 windows: the description's fonts (window/description.h) at
// the density of the window's screen, and the size of a text in one of them.
#pragma once

#include <windows.h>

#include <string>

#include "window/description.h"

namespace brenik::winui {

// The fonts of the main window at its screen density.
struct WindowFonts {
    HFONT main = nullptr, bold = nullptr, hint = nullptr;
    // The font of a control of the description.
    HFONT Of(const ControlRow& row) const { return row.extra.bold ? bold : main; }
    // The three fonts made at `dpi` (fonts held before are deleted).
    void Make(int dpi);
    void Swap(WindowFonts& other) noexcept;
    WindowFonts() = default;
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;
    ~WindowFonts();

  private:
    void Delete();
};

// The density of `window`'s screen (GetDpiForWindow where the system has it, else the screen's
// LOGPIXELSX).
int WindowDpi(HWND window);
// A font of the description at `dpi`; the main window's asks for SimSun by face name with the
// GB2312 character set.
HFONT MakeFont(const FontSpec& spec, int dpi, bool bold = false, bool underline = false);
// The width and height of `text` in `font` (an empty text: no width, the font's height).
SIZE TextSize(HWND window, HFONT font, const std::wstring& text);

}  // namespace brenik::winui
