/*
 * Creates and frees the window's three GDI fonts for a given DPI, reads a window's DPI, and
 * measures text in a font. WindowFonts owns its handles: Make frees the old set before creating
 * new ones, Swap exchanges ownership so a set made at a new DPI can replace the current one, and
 * the destructor frees whatever is held.
 */
#include "winui/ui_fonts.h"

#include <utility>

#include "window/dpi_scale.h"
#include "winui/font_spec.h"

namespace brenik::winui {

void WindowFonts::Delete() {
    for (HFONT* f : {&main, &bold, &hint}) {
        // Nulling each handle after deleting it lets Delete run twice, as Make and the destructor
        // both call it.
        if (*f != nullptr) DeleteObject(*f);
        *f = nullptr;
    }
}

void WindowFonts::Make(int dpi) {
    Delete();
    main = MakeFont(kMainFont, dpi);
    bold = MakeFont(kMainFont, dpi, true);
    hint = MakeFont(kHintFont, dpi);
}

void WindowFonts::Swap(WindowFonts& other) noexcept {
    std::swap(main, other.main);
    std::swap(bold, other.bold);
    std::swap(hint, other.hint);
}

WindowFonts::~WindowFonts() {
    Delete();
}

int WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // The static lookup runs once; where user32 lacks GetDpiForWindow, the screen's DPI is used
    // instead.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : kBaseDpi;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kBaseDpi;
}

HFONT MakeFont(const FontSpec& spec, int dpi, bool bold, bool underline) {
    const LOGFONTW lf = DescribedFont(spec, dpi, bold, underline);
    return CreateFontIndirectW(&lf);
}

SIZE TextSize(HWND window, HFONT font, const std::wstring& text) {
    SIZE size{0, 0};
    HDC dc = GetDC(window);
    if (dc == nullptr) return size;
    HGDIOBJ old = SelectObject(dc, font);
    // Empty text has no extent, so the font's line height is returned with width 0.
    if (!text.empty()) {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    } else {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        size.cy = tm.tmHeight;
    }
    // The previous font goes back into the DC before it is released.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

}  // namespace brenik::winui
