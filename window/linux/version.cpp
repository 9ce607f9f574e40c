// The version on Linux: program files carry no version resource, so the project version the
// program was built with stands for it.
#include "window/version.h"

namespace brenik {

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
