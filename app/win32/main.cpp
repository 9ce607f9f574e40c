// brenik-setup.exe: the desktop program for Brenik-Tavrix serial-to-Ethernet modules, on the
// Win32 API.
#include <windows.h>

#include "winui/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return brenik::winui::RunBrenikSetup(instance);
}
