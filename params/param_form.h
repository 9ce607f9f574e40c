// The parameter form: the parameter controls as they hold the values (texts as typed, item
// indices, check marks), and its conversions to and from the parameter set.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/params.h"

namespace brenik {

struct ParamField;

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

// Record -> form: decimal texts, dotted addresses; an index outside its list selects nothing.
ParamForm ShowParams(const TModuleParams& p);

// Form -> record. The fields are checked in the order of the parameter block; the first one
// that does not convert ends the conversion and is named in `failed`.
struct FormRead {
    std::optional<TModuleParams> params;
    const ParamField* failed = nullptr;
    bool ok() const { return params.has_value(); }
};
FormRead ReadParamsFromControls(const ParamForm& form);

// Name of the first field that does not convert, or empty when the form converts.
std::string_view FirstInvalidField(const ParamForm& form);

}  // namespace brenik
