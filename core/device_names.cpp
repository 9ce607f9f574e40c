/*
 * Decides whether a path's last part names a Windows device: it keeps the text before the first
 * dot, drops trailing spaces, upper-cases it and compares it with the fixed names and the numbered
 * ones.
 */
#include "core/device_names.h"

namespace brenik {

std::string WindowsDeviceName(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string upper;
    for (char c : name) upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
    for (std::string_view fixed : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == fixed) return upper;
    // COM0..COM9 and LPT0..LPT9: "lpt3.txt" becomes "LPT3", four characters with a digit last.
    const bool numbered = upper.size() == 4 && upper[3] >= '0' && upper[3] <= '9' &&
                          (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0);
    return numbered ? upper : std::string();
}

}  // namespace brenik
