/*
 * Converts each part with std::to_string, so there are no leading zeros, and joins the four with
 * dots.
 */
#include "window/version.h"

namespace brenik {

std::string FormatVersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                              std::uint16_t build) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
           std::to_string(build);
}

}  // namespace brenik
