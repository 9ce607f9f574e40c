/*
 * Decides before Qt starts whether the window has no display to open. The platform name comes from
 * QT_QPA_PLATFORM, overridden by the last "-platform" or "--platform" argument. NeedsDisplay then
 * checks each ';'-separated entry, and DISPLAY and WAYLAND_DISPLAY are checked after it. The two
 * text builders form the messages for the missing and the unusable display.
 */
#include "window/display_check.h"

#include <cstring>
#include <string_view>

namespace brenik {

namespace {

// "xcb", "wayland", "wayland-egl", "xcb:option=..." and lists such as "wayland;xcb".
bool NeedsDisplay(std::string_view platforms) {
    // An empty platform list skips the loop and counts as needing a display, the desktop default.
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        std::string_view name = platforms.substr(0, end);
        // Options after ':' are dropped, so "xcb:option=x" is judged as "xcb".
        name = name.substr(0, name.find(':'));
        // A single entry that draws without a display decides the answer: "wayland;offscreen"
        // gives false. Empty entries, as in "xcb;;", are skipped.
        if (!name.empty() && name != "xcb" && name.substr(0, 7) != "wayland") return false;
        if (end == std::string_view::npos) break;
        // The + 1 steps over the ';' itself.
        platforms.remove_prefix(end + 1);
    }
    return true;
}

// An empty value counts as unset, so DISPLAY="" does not name a display.
bool Set(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayMissing(int argc, const char* const* argv, const EnvLookup& env) {
    std::string_view platform;
    if (const char* p = env("QT_QPA_PLATFORM"); p != nullptr) platform = p;
    for (int i = 1; i < argc; ++i) {
        // Qt takes "-platform NAME" and "--platform NAME".
        const char* a = argv[i];
        // Dropping one dash makes "--platform" compare equal to "-platform".
        if (std::strncmp(a, "--", 2) == 0) ++a;
        // A later option overrides an earlier one and the environment. A trailing "-platform" with
        // no name after it is ignored.
        if (std::strcmp(a, "-platform") == 0 && i + 1 < argc) platform = argv[++i];
    }
    if (!NeedsDisplay(platform)) return false;
    return !Set(env("DISPLAY")) && !Set(env("WAYLAND_DISPLAY"));
}

std::string NoDisplayText(const std::string& program) {
    return program +
           ": no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window "
           "cannot be shown.\n"
           "Start it from a desktop session, or use brenikctl, the command-line tool, which "
           "needs no display ('brenikctl --help').\n";
}

std::string DisplayUnusableText(const std::string& program) {
    return program +
           ": the window cannot be shown: the display could not be opened (see the lines "
           "above).\n"
           "Check that the display named by DISPLAY or WAYLAND_DISPLAY is running and reachable, "
           "or use brenikctl, the command-line tool, which needs no display ('brenikctl "
           "--help').\n";
}

}  // namespace brenik
