// The program's start on Windows: options, files folder, the single-copy guard, the main window
// and the About window, the message loop; the steps of window/start_sequence.h in order.
#pragma once

#include <windows.h>

namespace brenik::winui {

int RunBrenikSetup(HINSTANCE instance);

}  // namespace brenik::winui
