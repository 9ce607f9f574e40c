#include "window/version.h"

namespace brenik {

std::string FormatVersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t patch,
                              std::uint16_t build) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + "." +
           std::to_string(build);
}

std::string GetVersionText() {
#if defined(BRENIK_VERSION_MAJOR) && defined(BRENIK_VERSION_MINOR) && \
    defined(BRENIK_VERSION_PATCH) && defined(BRENIK_VERSION_BUILD)
    return FormatVersionText(BRENIK_VERSION_MAJOR, BRENIK_VERSION_MINOR, BRENIK_VERSION_PATCH,
                             BRENIK_VERSION_BUILD);
#else
    return {};
#endif
}

}  // namespace brenik
