// Comparing names without regard to letter case, shared by the language table and the INI
// module: ASCII letters fold, every other byte (the UTF-8 of Chinese text) compares exactly.
#pragma once

#include <string_view>

namespace brenik {

constexpr char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

}  // namespace brenik
