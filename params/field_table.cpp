/*
 * Finds rows of kParamFields by a name column, reads and writes a record's value through the
 * member pointer a row sets, and turns values and choice names into text.
 */
#include "params/field_table.h"

namespace brenik {

namespace {

// Compares one column, chosen by pointer to member, across rows in table order; the first match
// wins.
const ParamField* FindBy(std::string_view ParamField::*column, std::string_view value) {
    for (const ParamField& f : kParamFields)
        if (f.*column == value) return &f;
    return nullptr;
}

}  // namespace

const ParamField* FindFieldByName(std::string_view name) {
    return FindBy(&ParamField::name, name);
}
const ParamField* FindFieldByOption(std::string_view cliOption) {
    return FindBy(&ParamField::cliOption, cliOption);
}
const ParamField* FindFieldByJsonKey(std::string_view jsonKey) {
    return FindBy(&ParamField::jsonKey, jsonKey);
}

std::uint32_t FieldNumber(const ParamField& f, const TModuleParams& p) {
    // An Ip row sets none of these pointers and reads as 0.
    if (f.u16) return p.*f.u16;
    if (f.u32) return p.*f.u32;
    if (f.byte) return p.*f.byte;
    if (f.flag) return p.*f.flag ? 1u : 0u;
    return 0;
}

void SetFieldNumber(const ParamField& f, TModuleParams& p, std::uint32_t value) {
    // Casts keep the low bits: 70000 written to a u16 field stores 4464.
    if (f.u16) p.*f.u16 = static_cast<std::uint16_t>(value);
    if (f.u32) p.*f.u32 = value;
    if (f.byte) p.*f.byte = static_cast<std::uint8_t>(value);
    if (f.flag) p.*f.flag = value != 0;
}

std::string FieldText(const ParamField& f, const TModuleParams& p) {
    switch (f.kind) {
        case FieldKind::Ip:
            return IpBytesToText(p.*f.ip);
        case FieldKind::Number:
            return std::to_string(FieldNumber(f, p));
        case FieldKind::Choice: {
            std::uint32_t v = FieldNumber(f, p);
            // Any byte past the list, possible for anyByte rows: work mode 7 shows "unknown (7)".
            if (v < f.items.size()) return std::string(f.items[v]);
            return "unknown (" + std::to_string(v) + ")";
        }
        case FieldKind::Flag:
            return p.*f.flag ? "on" : "off";
    }
    return {};
}

std::string FieldValueText(const ParamField& f, const TModuleParams& p) {
    if (f.kind == FieldKind::Ip) return IpBytesToText(p.*f.ip);
    // Data bits index 3 plus base 5 prints 8.
    return std::to_string(static_cast<long long>(FieldNumber(f, p)) + f.numberBase);
}

int ChoiceIndexOf(const ParamField& f, std::string_view name) {
    for (std::size_t i = 0; i < f.names.size(); ++i)
        if (f.names[i] == name) return static_cast<int>(i);
    return -1;
}

std::string ChoiceNamesText(const ParamField& f) {
    std::string s;
    for (std::size_t i = 0; i < f.names.size(); ++i) {
        // Three names give "a, b or c": ", " before each later name, " or " before the last.
        if (i != 0) s += i + 1 == f.names.size() ? " or " : ", ";
        s += f.names[i];
    }
    return s;
}

}  // namespace brenik
