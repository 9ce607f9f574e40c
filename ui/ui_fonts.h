// Fonts and the widget style of the program. The layout is given in pixels for a 12-pixel
// CJK font; fonts are therefore set by pixel size, with CJK-capable fallbacks.
#pragma once

#include <QFont>

class QApplication;

namespace brenik::ui {

QFont MainFont();   // the main window: SimSun 9 pt (12 px) or the nearest CJK font
QFont AboutFont();  // the About window: MS Sans Serif 8 pt (11 px)
QFont HintFont();   // balloon hints: Tahoma 8 pt (11 px)
// The device list's rows: like MainFont, but with half-width Latin letters and digits as in
// SimSun, so that a 12-digit MAC address fits its 85-pixel column.
QFont ListFont();

// Fusion style with a 50 ms hint wake-up delay, the main font as the application font.
void InstallAppLook(QApplication& app);

}  // namespace brenik::ui
