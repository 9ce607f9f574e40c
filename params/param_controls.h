// The parameter controls as they hold the values, and the item lists of the combo boxes.
// Both the field table and the form conversions build on it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace brenik {

// Item lists of the combo boxes, the same in both languages.
inline constexpr std::array<std::string_view, 4> kWorkModeItems = {"UDP Mode", "TCP Client",
                                                                   "UDP Server", "TCP Server"};
inline constexpr std::array<std::string_view, 5> kParityItems = {"NONE", "ODD", "EVEN", "MARK",
                                                                 "SPACE"};
inline constexpr std::array<std::string_view, 4> kDataBitsItems = {"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 2> kStopBitsItems = {"1", "2"};

inline constexpr int kNoItem = -1;

// The parameter controls exactly as they hold the values: edit texts (as typed, UTF-8),
// combo box item indices (kNoItem when nothing is selected) and the eight check marks.
struct ParamForm {
    int ModuleWork = kNoItem;
    std::string ModuleIP, Mask, Gateway, BaudRate;
    int P = kNoItem, D = kNoItem, S = kNoItem;
    std::string ModulePort, DeIP, DePort, ID;
    bool ConnSendId = false, DataWithId = false, RS485 = false, RS422 = false;
    bool Reset = false, Link = false, Index = false, RFC2217 = false;
    bool operator==(const ParamForm&) const = default;
};

}  // namespace brenik
