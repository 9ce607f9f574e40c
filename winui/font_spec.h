// The Win32 form of a font of the window description, shared by the window and by anything that
// measures its texts from outside (a font handle belongs to its process).
#pragma once

#include <windows.h>

#include <string_view>

#include "window/description.h"
#include "window/dpi_scale.h"

namespace brenik::winui {

// By face name, at the description's size times dpi/96; SimSun with its Chinese character set.
inline LOGFONTW DescribedFont(const FontSpec& spec, int dpi, bool bold = false,
                              bool underline = false) {
    LOGFONTW lf{};
    lf.lfHeight = -ScaleFontPixels(spec, dpi);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = underline ? TRUE : FALSE;
    lf.lfCharSet = static_cast<BYTE>(
        std::string_view(spec.family) == kMainFont.family ? GB2312_CHARSET : DEFAULT_CHARSET);
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Face names of the description are short ASCII or UTF-8 names: widened character by
    // character within LF_FACESIZE.
    const int n = MultiByteToWideChar(CP_UTF8, 0, spec.family, -1, lf.lfFaceName, LF_FACESIZE);
    if (n == 0) lf.lfFaceName[0] = L'\0';
    return lf;
}

}  // namespace brenik::winui
