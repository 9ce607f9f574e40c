/*
 * Filters port names in their given order: a name with a control character (below 0x20, or 0x7F)
 * goes to skipped when it is given, and of names that match apart from letter case only the first
 * is kept.
 */
#include <algorithm>

#include "core/text.h"
#include "serial/port_list.h"

namespace brenik {

std::vector<std::string> TidyPortNames(const std::vector<std::string>& names,
                                       std::vector<std::string>* skipped) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const bool control = std::any_of(name.begin(), name.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F;
        });
        if (control) {
            if (skipped != nullptr) skipped->push_back(name);
            continue;
        }
        // The search runs over the names already kept, and a later duplicate is dropped without
        // being added to skipped.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& other) {
            return SameTextIgnoringCase(other, name);
        });
        if (!seen) out.push_back(name);
    }
    return out;
}

}  // namespace brenik
