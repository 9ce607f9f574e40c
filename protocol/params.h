// The module parameter set, its defaults and ranges, and the parameter form as the
// window's controls hold it (texts, item indices, check marks).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/encoding.h"

namespace brenik {

struct TModuleParams {
    IpField DeIP{};
    std::uint16_t DePort = 0;
    IpField ModuleIP{};
    std::uint16_t ModulePort = 0;
    IpField Gateway{};
    std::uint8_t ModuleWork = 0;  // 0..3 when valid; a decoded reply may carry any byte
    std::uint32_t BaudRate = 0;   // 0..16777215
    std::uint8_t P = 0, D = 3, S = 0;
    std::uint16_t ID = 0;
    bool ConnSendId = false, DataWithId = false, RS485 = false, RS422 = false;
    bool Reset = false, Link = false, Index = false, RFC2217 = false;
    IpField Mask{};

    Flags GetFlags() const;
    void SetFlags(const Flags& f);
    bool operator==(const TModuleParams&) const = default;
};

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

// An index outside 0..count-1 becomes kNoItem, as a combo box without that item would show it.
int ItemIndexOrNone(long long index, std::size_t count);

// The defaults of the parameter set, as the controls show them.
ParamForm LoadDefaultParams();
TModuleParams DefaultModuleParams();

// Form -> record; the first field that fails ends the conversion (nullopt).
std::optional<TModuleParams> ReadParamsFromControls(const ParamForm& form);

// Record -> form: decimal texts, dotted addresses; an index outside its list selects nothing.
ParamForm ShowParams(const TModuleParams& p);

}  // namespace brenik

namespace brenik {
// Name of the first form field that does not convert (in conversion order), or empty when
// the form converts. Used for messages that say which value is wrong.
std::string_view FirstInvalidField(const ParamForm& form);
}  // namespace brenik
