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

ParamBlock EncodeParamBlock(const TModuleParams& p) {
    ParamBlock b{};
    auto putIp = [&b](std::size_t at, const IpField& f) {
        for (std::size_t i = 0; i < f.size(); ++i) b[at + i] = f[i];
    };
    putIp(kBlockDeIpOffset, p.DeIP);
    PutU16LE(&b[kBlockDePortOffset], p.DePort);
    putIp(kBlockModuleIpOffset, p.ModuleIP);
    PutU16LE(&b[kBlockModulePortOffset], p.ModulePort);
    putIp(kBlockGatewayOffset, p.Gateway);
    b[kBlockWorkModeOffset] = p.ModuleWork;
    PutU24LE(&b[kBlockBaudRateOffset], p.BaudRate & 0xFFFFFFu);
    b[kBlockLineOffset] = EncodeLineByte(p.P, p.D, p.S).value_or(0);
    PutU16BE(&b[kBlockIdOffset], p.ID);
    b[kBlockFlagsOffset] = EncodeFlags(p.GetFlags());
    putIp(kBlockMaskOffset, p.Mask);
    return b;
}

TModuleParams DecodeParamBlock(ByteView b) {
    TModuleParams p;
    p.DeIP = IpFieldAt(b, kBlockDeIpOffset);
    p.DePort = GetU16LE(&b[kBlockDePortOffset]);
    p.ModuleIP = IpFieldAt(b, kBlockModuleIpOffset);
    p.ModulePort = GetU16LE(&b[kBlockModulePortOffset]);
    p.Gateway = IpFieldAt(b, kBlockGatewayOffset);
    p.ModuleWork = b[kBlockWorkModeOffset];
    p.BaudRate = GetU24LE(&b[kBlockBaudRateOffset]);
    LineSettings ls = DecodeLineByte(b[kBlockLineOffset]);
    p.P = static_cast<std::uint8_t>(ls.P);
    p.D = static_cast<std::uint8_t>(ls.D);
    p.S = static_cast<std::uint8_t>(ls.S);
    p.ID = GetU16BE(&b[kBlockIdOffset]);
    p.SetFlags(DecodeFlags(b[kBlockFlagsOffset]));
    p.Mask = IpFieldAt(b, kBlockMaskOffset);
    return p;
}

}  // namespace brenik
