// The Win32 window's identifiers, fixed by the window description so that anything that drives
// or inspects the window (its own tests included) finds a control without the window's help:
// a main window control has 1000 + its row in MainControls(), a menu or popup item 2000 + its
// row in MainMenus(), an About window control 3000 + its row in AboutControls(); 0 when the
// name is not in the table.
#pragma once

#include <string_view>

#include "window/description.h"

namespace brenik::winui {

inline constexpr int kFirstControlId = 1000;
inline constexpr int kFirstMenuId = 2000;
inline constexpr int kFirstAboutId = 3000;

inline constexpr wchar_t kMainWindowClass[] = L"BrenikTavrixSetupMain";
inline constexpr wchar_t kAboutWindowClass[] = L"BrenikTavrixSetupAbout";

namespace detail {
template <typename Rows>
int IdOfRow(Rows rows, std::string_view name, int first) {
    int i = 0;
    for (const auto& row : rows) {
        if (row.name != nullptr && name == row.name) return first + i;
        ++i;
    }
    return 0;
}
}  // namespace detail

inline int MainControlId(std::string_view name) {
    return detail::IdOfRow(MainControls(), name, kFirstControlId);
}
inline int MenuItemId(std::string_view name) {
    return detail::IdOfRow(MainMenus(), name, kFirstMenuId);
}
inline int AboutControlId(std::string_view name) {
    return detail::IdOfRow(AboutControls(), name, kFirstAboutId);
}

}  // namespace brenik::winui
