// Whether the window can be shown at all, decided before Qt is started: Qt ends the process
// with an abort when its platform finds no display, which tells the user nothing useful.
#pragma once

#include <functional>
#include <string>

namespace brenik {

// Reads one environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// True when the platform Qt would use needs a display (xcb or wayland, the default on a
// desktop) and neither DISPLAY nor WAYLAND_DISPLAY names one. A platform chosen with
// QT_QPA_PLATFORM or "-platform NAME" that draws without a display (offscreen, vnc, eglfs,
// linuxfb, ...) needs none.
bool DisplayMissing(int argc, const char* const* argv, const EnvLookup& env);

// The text printed when no display was found.
std::string NoDisplayText(const std::string& program);

// The text printed when Qt could not start its platform (a display that is named but cannot be
// reached, a missing platform plugin), after Qt's own lines on what it tried.
std::string DisplayUnusableText(const std::string& program);

}  // namespace brenik
