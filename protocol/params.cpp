#include "protocol/params.h"

namespace brenik {

Flags TModuleParams::GetFlags() const {
    return {ConnSendId, DataWithId, RS485, RS422, Reset, Link, Index, RFC2217};
}

void TModuleParams::SetFlags(const Flags& f) {
    ConnSendId = f[0];
    DataWithId = f[1];
    RS485 = f[2];
    RS422 = f[3];
    Reset = f[4];
    Link = f[5];
    Index = f[6];
    RFC2217 = f[7];
}

int ItemIndexOrNone(long long index, std::size_t count) {
    if (index < 0 || index >= static_cast<long long>(count)) return kNoItem;
    return static_cast<int>(index);
}

ParamForm LoadDefaultParams() {
    ParamForm f;
    f.ModuleWork = 1;
    f.ModuleIP = "192.168.0.7";
    f.Mask = "255.255.255.0";
    f.Gateway = "192.168.0.201";
    f.BaudRate = "115200";
    f.P = 0;
    f.D = 3;
    f.S = 0;
    f.ModulePort = "20108";
    f.DeIP = "192.168.0.201";
    f.DePort = "8234";
    f.ID = "0";
    f.RS485 = true;
    f.RFC2217 = true;
    return f;
}

TModuleParams DefaultModuleParams() {
    return *ReadParamsFromControls(LoadDefaultParams());
}

std::optional<TModuleParams> ReadParamsFromControls(const ParamForm& f) {
    TModuleParams p;
    auto ip = [](const std::string& text, IpField& out) {
        auto v = IpTextToBytes(text);
        if (v) out = *v;
        return v.has_value();
    };
    auto num16 = [](const std::string& text, std::uint16_t& out) {
        auto v = ParseDecimal(text, 0xFFFF);
        if (v) out = static_cast<std::uint16_t>(*v);
        return v.has_value();
    };
    // Fields in frame order; the first failure ends the conversion.
    if (!ip(f.DeIP, p.DeIP)) return std::nullopt;
    if (!num16(f.DePort, p.DePort)) return std::nullopt;
    if (!ip(f.ModuleIP, p.ModuleIP)) return std::nullopt;
    if (!num16(f.ModulePort, p.ModulePort)) return std::nullopt;
    if (!ip(f.Gateway, p.Gateway)) return std::nullopt;
    if (f.ModuleWork < 0 || f.ModuleWork > 255) return std::nullopt;
    p.ModuleWork = static_cast<std::uint8_t>(f.ModuleWork);
    auto baud = ParseDecimal(f.BaudRate, 0xFFFFFF);
    if (!baud) return std::nullopt;
    p.BaudRate = *baud;
    // A combo without an item (only from a bad settings value) has no line-settings byte.
    if (!EncodeLineByte(f.P, f.D, f.S)) return std::nullopt;
    p.P = static_cast<std::uint8_t>(f.P);
    p.D = static_cast<std::uint8_t>(f.D);
    p.S = static_cast<std::uint8_t>(f.S);
    if (!num16(f.ID, p.ID)) return std::nullopt;
    p.SetFlags({f.ConnSendId, f.DataWithId, f.RS485, f.RS422, f.Reset, f.Link, f.Index, f.RFC2217});
    if (!ip(f.Mask, p.Mask)) return std::nullopt;
    return p;
}

ParamForm ShowParams(const TModuleParams& p) {
    ParamForm f;
    f.ModuleWork = ItemIndexOrNone(p.ModuleWork, kWorkModeItems.size());
    f.ModuleIP = IpBytesToText(p.ModuleIP);
    f.Mask = IpBytesToText(p.Mask);
    f.Gateway = IpBytesToText(p.Gateway);
    f.BaudRate = std::to_string(p.BaudRate);
    f.P = ItemIndexOrNone(p.P, kParityItems.size());
    f.D = ItemIndexOrNone(p.D, kDataBitsItems.size());
    f.S = ItemIndexOrNone(p.S, kStopBitsItems.size());
    f.ModulePort = std::to_string(p.ModulePort);
    f.DeIP = IpBytesToText(p.DeIP);
    f.DePort = std::to_string(p.DePort);
    f.ID = std::to_string(p.ID);
    f.ConnSendId = p.ConnSendId;
    f.DataWithId = p.DataWithId;
    f.RS485 = p.RS485;
    f.RS422 = p.RS422;
    f.Reset = p.Reset;
    f.Link = p.Link;
    f.Index = p.Index;
    f.RFC2217 = p.RFC2217;
    return f;
}

}  // namespace brenik

namespace brenik {

std::string_view FirstInvalidField(const ParamForm& f) {
    if (!IpTextToBytes(f.DeIP)) return "DeIP";
    if (!ParseDecimal(f.DePort, 0xFFFF)) return "DePort";
    if (!IpTextToBytes(f.ModuleIP)) return "ModuleIP";
    if (!ParseDecimal(f.ModulePort, 0xFFFF)) return "ModulePort";
    if (!IpTextToBytes(f.Gateway)) return "Gateway";
    if (f.ModuleWork < 0 || f.ModuleWork > 255) return "ModuleWork";
    if (!ParseDecimal(f.BaudRate, 0xFFFFFF)) return "BaudRate";
    if (f.P < 0 || f.P > 4) return "P";
    if (f.D < 0 || f.D > 3) return "D";
    if (f.S < 0 || f.S > 1) return "S";
    if (!ParseDecimal(f.ID, 0xFFFF)) return "ID";
    if (!IpTextToBytes(f.Mask)) return "Mask";
    return {};
}

}  // namespace brenik
