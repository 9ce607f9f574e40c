/*
 * Decides from the locale environment variables whether the system's language is Chinese.
 */
#include <cstdlib>

#include "lang/lang.h"

namespace brenik {

bool SystemIsChinese() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // An unset or empty variable defers to the next; the first set one decides alone.
        if (v == nullptr || *v == '\0') continue;
        return v[0] == 'z' && v[1] == 'h';
    }
    return false;
}

}  // namespace brenik
