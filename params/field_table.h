// The twenty parameter fields, one row each. Everything that lists the fields reads this
// table: the form conversion and its rule order, showing a parameter set, the settings file,
// the command-line options and their help, the "Name: value" text, JSON in both directions
// and the window's parameter widgets. A new field is one row here (plus its member in
// TModuleParams, ParamForm and the parameter block).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "params/param_controls.h"
#include "protocol/params.h"

namespace brenik {

enum class FieldKind {
    Ip,      // dotted address; an edit text in the form
    Number,  // decimal 0..max; an edit text in the form
    Choice,  // an item of a list; an item index in the form
    Flag,    // a switch; a check mark in the form
};

// The command-line and JSON names of the choices.
inline constexpr std::array<std::string_view, 4> kWorkModeNames = {"udp", "tcp-client",
                                                                   "udp-server", "tcp-server"};
inline constexpr std::array<std::string_view, 5> kParityNames = {"none", "odd", "even", "mark",
                                                                 "space"};

struct ParamField {
    std::string_view name;         // member name in TModuleParams and ParamForm
    std::string_view settingsKey;  // key in the settings file's [Param] section
    std::string_view cliOption;    // brenikctl option, without "--"
    std::string_view jsonKey;
    // Label of the "Name: value" text; empty: the value joins the line above after " / ".
    std::string_view textLabel;
    FieldKind kind = FieldKind::Number;
    std::uint32_t max = 0;                    // Number: values 0..max
    std::span<const std::string_view> items;  // Choice: the combo box items
    std::span<const std::string_view> names;  // Choice: command-line and JSON names
    // Choice: the value is a whole byte and the items name only its first values, so any byte
    // converts and shows as a number where no item names it.
    bool anyByte = false;
    // Choice: JSON carries the number the item stands for (first item = numberBase), not its
    // name.
    bool jsonNumber = false;
    int numberBase = 0;
    std::size_t blockOffset = 0;  // in the parameter block
    int flagBit = -1;             // Flag: bit in the flags byte
    // Value side: the one member pointer that matches the kind (Number: u16 or u32).
    IpField TModuleParams::*ip = nullptr;
    std::uint16_t TModuleParams::*u16 = nullptr;
    std::uint32_t TModuleParams::*u32 = nullptr;
    std::uint8_t TModuleParams::*byte = nullptr;
    bool TModuleParams::*flag = nullptr;
    // Form side: the edit text (Ip, Number), the item index (Choice) or the check mark (Flag).
    std::string ParamForm::*text = nullptr;
    int ParamForm::*index = nullptr;
    bool ParamForm::*check = nullptr;
    // The factory default as the control shows it.
    std::string_view defaultText;  // Ip, Number
    int defaultIndex = kNoItem;    // Choice
    bool defaultOn = false;        // Flag
};

namespace field_rows {

struct Names {
    std::string_view name, settingsKey, cliOption, jsonKey, textLabel;
};

constexpr ParamField Base(const Names& n, FieldKind kind, std::size_t offset) {
    ParamField f;
    f.name = n.name;
    f.settingsKey = n.settingsKey;
    f.cliOption = n.cliOption;
    f.jsonKey = n.jsonKey;
    f.textLabel = n.textLabel;
    f.kind = kind;
    f.blockOffset = offset;
    return f;
}

constexpr ParamField Ip(const Names& n, std::size_t offset, IpField TModuleParams::*value,
                        std::string ParamForm::*text, std::string_view def) {
    ParamField f = Base(n, FieldKind::Ip, offset);
    f.defaultText = def;
    f.ip = value;
    f.text = text;
    return f;
}

constexpr ParamField Number(const Names& n, std::size_t offset, std::uint16_t TModuleParams::*value,
                            std::string ParamForm::*text, std::string_view def) {
    ParamField f = Base(n, FieldKind::Number, offset);
    f.defaultText = def;
    f.max = 0xFFFF;
    f.u16 = value;
    f.text = text;
    return f;
}

constexpr ParamField Number(const Names& n, std::size_t offset, std::uint32_t max,
                            std::uint32_t TModuleParams::*value, std::string ParamForm::*text,
                            std::string_view def) {
    ParamField f = Base(n, FieldKind::Number, offset);
    f.defaultText = def;
    f.max = max;
    f.u32 = value;
    f.text = text;
    return f;
}

struct ChoiceOf {
    std::span<const std::string_view> items, names;
    bool anyByte = false;
    bool jsonNumber = false;
    int numberBase = 0;
};

constexpr ParamField Choice(const Names& n, std::size_t offset, const ChoiceOf& c,
                            std::uint8_t TModuleParams::*value, int ParamForm::*index, int def) {
    ParamField f = Base(n, FieldKind::Choice, offset);
    f.defaultIndex = def;
    f.items = c.items;
    f.names = c.names;
    f.anyByte = c.anyByte;
    f.jsonNumber = c.jsonNumber;
    f.numberBase = c.numberBase;
    f.byte = value;
    f.index = index;
    return f;
}

constexpr ParamField Flag(const Names& n, int bit, bool TModuleParams::*value,
                          bool ParamForm::*check, bool def) {
    ParamField f = Base(n, FieldKind::Flag, kBlockFlagsOffset);
    f.defaultOn = def;
    f.flagBit = bit;
    f.flag = value;
    f.check = check;
    return f;
}

}  // namespace field_rows

// In the order of the parameter area (settings file, options, JSON, texts). Each row:
// names, place in the block, kind details, value member, form member, factory default.
inline constexpr std::array<ParamField, 20> kParamFields = [] {
    using namespace field_rows;
    using P = TModuleParams;
    using F = ParamForm;
    return std::array<ParamField, 20>{
        Choice({"ModuleWork", "ModuleWork", "work-mode", "work_mode", "Work mode:"},
               kBlockWorkModeOffset, {kWorkModeItems, kWorkModeNames, true}, &P::ModuleWork,
               &F::ModuleWork, 1),
        Ip({"ModuleIP", "ModuleIP", "module-ip", "module_ip", "Module IP:"}, kBlockModuleIpOffset,
           &P::ModuleIP, &F::ModuleIP, "192.168.0.7"),
        Ip({"Mask", "Mask", "mask", "mask", "Subnet mask:"}, kBlockMaskOffset, &P::Mask, &F::Mask,
           "255.255.255.0"),
        Ip({"Gateway", "Gateway", "gateway", "gateway", "Gateway:"}, kBlockGatewayOffset,
           &P::Gateway, &F::Gateway, "192.168.0.201"),
        Number({"BaudRate", "BaudRate", "baud-rate", "baud_rate", "Baud rate:"},
               kBlockBaudRateOffset, 0xFFFFFF, &P::BaudRate, &F::BaudRate, "115200"),
        Choice({"P", "P", "parity", "parity", "Parity/Data/Stop:"}, kBlockLineOffset,
               {kParityItems, kParityNames}, &P::P, &F::P, 0),
        Choice({"D", "D", "data-bits", "data_bits", ""}, kBlockLineOffset,
               {kDataBitsItems, kDataBitsItems, false, true, 5}, &P::D, &F::D, 3),
        Choice({"S", "S", "stop-bits", "stop_bits", ""}, kBlockLineOffset,
               {kStopBitsItems, kStopBitsItems, false, true, 1}, &P::S, &F::S, 0),
        Number({"ModulePort", "ModulePort", "module-port", "module_port", "Module port:"},
               kBlockModulePortOffset, &P::ModulePort, &F::ModulePort, "20108"),
        Ip({"DeIP", "DeIP", "dest-ip", "dest_ip", "Dest IP:"}, kBlockDeIpOffset, &P::DeIP, &F::DeIP,
           "192.168.0.201"),
        Number({"DePort", "DePort", "dest-port", "dest_port", "Dest port:"}, kBlockDePortOffset,
               &P::DePort, &F::DePort, "8234"),
        Number({"ID", "ID", "id", "id", "ID:"}, kBlockIdOffset, &P::ID, &F::ID, "0"),
        Flag({"ConnSendId", "ConnSendId", "conn-send-id", "conn_send_id", "ConnSendId:"}, 0,
             &P::ConnSendId, &F::ConnSendId, false),
        Flag({"DataWithId", "DataWithId", "data-with-id", "data_with_id", "DataWithId:"}, 1,
             &P::DataWithId, &F::DataWithId, false),
        Flag({"RS485", "RS485", "rs485", "rs485", "RS485:"}, 2, &P::RS485, &F::RS485, true),
        Flag({"RS422", "RS422", "rs422", "rs422", "RS422:"}, 3, &P::RS422, &F::RS422, false),
        Flag({"Reset", "Reset", "reset", "reset", "Reset:"}, 4, &P::Reset, &F::Reset, false),
        Flag({"Link", "Link", "link", "link", "Link:"}, 5, &P::Link, &F::Link, false),
        Flag({"Index", "Index", "index", "index", "Index:"}, 6, &P::Index, &F::Index, false),
        Flag({"RFC2217", "RFC2217", "rfc2217", "rfc2217", "RFC2217:"}, 7, &P::RFC2217, &F::RFC2217,
             true),
    };
}();

// Every row reads and writes one value member and one control that match its kind, and no
// two rows share a name, settings key, option or JSON key.
constexpr bool FieldRowsConsistent() {
    for (std::size_t i = 0; i < kParamFields.size(); ++i) {
        const ParamField& f = kParamFields[i];
        const int values = (f.ip != nullptr) + (f.u16 != nullptr) + (f.u32 != nullptr) +
                           (f.byte != nullptr) + (f.flag != nullptr);
        const int controls = (f.text != nullptr) + (f.index != nullptr) + (f.check != nullptr);
        if (values != 1 || controls != 1) return false;
        switch (f.kind) {
            case FieldKind::Ip:
                if (f.ip == nullptr || f.text == nullptr) return false;
                break;
            case FieldKind::Number:
                if ((f.u16 == nullptr && f.u32 == nullptr) || f.text == nullptr || f.max == 0)
                    return false;
                break;
            case FieldKind::Choice:
                if (f.byte == nullptr || f.index == nullptr || f.items.empty() ||
                    f.names.size() != f.items.size())
                    return false;
                break;
            case FieldKind::Flag:
                if (f.flag == nullptr || f.check == nullptr || f.flagBit < 0 || f.flagBit > 7)
                    return false;
                break;
        }
        for (std::size_t j = 0; j < i; ++j) {
            const ParamField& g = kParamFields[j];
            if (f.name == g.name || f.settingsKey == g.settingsKey || f.cliOption == g.cliOption ||
                f.jsonKey == g.jsonKey)
                return false;
        }
    }
    return true;
}
static_assert(FieldRowsConsistent());

// The rows in the order of the parameter block (stable for rows that share a byte): the
// order in which the form conversion checks them.
inline constexpr std::array<std::size_t, kParamFields.size()> kBlockOrder = [] {
    std::array<std::size_t, kParamFields.size()> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (std::size_t i = 1; i < order.size(); ++i)  // insertion sort keeps equal offsets in order
        for (std::size_t j = i;
             j > 0 && kParamFields[order[j - 1]].blockOffset > kParamFields[order[j]].blockOffset;
             --j) {
            std::size_t t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    return order;
}();

// The row with this member name, settings key, option or JSON key; null when none has it.
const ParamField* FindFieldByName(std::string_view name);
const ParamField* FindFieldByOption(std::string_view cliOption);
const ParamField* FindFieldByJsonKey(std::string_view jsonKey);

// Value access through a row.
std::uint32_t FieldNumber(const ParamField& f, const TModuleParams& p);  // Number, Choice, Flag
void SetFieldNumber(const ParamField& f, TModuleParams& p, std::uint32_t value);

// The value as text: dotted address, decimal number, a choice's item ("unknown (N)" where no
// item names it), "on" or "off".
std::string FieldText(const ParamField& f, const TModuleParams& p);
// The value as a plain number or address text: a choice as the number it stands for
// (numberBase + index), a flag as 1 or 0.
std::string FieldValueText(const ParamField& f, const TModuleParams& p);

// Index of `name` in the row's names; -1 when it names no item.
int ChoiceIndexOf(const ParamField& f, std::string_view name);
// The row's names for a message: "a, b, c or d".
std::string ChoiceNamesText(const ParamField& f);

}  // namespace brenik
